#include "core/decode/Utf8.h"

#include "core/base/Platform.h"
#include "core/decode/DecodeKernels.h"
#if defined(VELLOMAR_VECTORS)
#include "core/decode/Utf8Kernel.h" // the tier of 16-byte vectors
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace vellomar {

namespace {

// A UTF-8 validating automaton in "shift" form: the state is a bit offset, and the
// row of the next byte, shifted right by it, holds the next state in its low six
// bits. One shift per byte, with no branch on the byte's kind.
enum State : unsigned {
    Accept, // between sequences
    Reject, // absorbing
    Need1,  // one more continuation byte
    Need2,
    Need3,
    AfterE0, // A0..BF, then one more (no overlongs)
    AfterED, // 80..9F, then one more (no surrogates)
    AfterF0, // 90..BF, then two more (no overlongs)
    AfterF4, // 80..8F, then two more (nothing above U+10FFFF)
    StateCount
};

constexpr unsigned next(unsigned state, unsigned b)
{
    const bool cont = b >= 0x80 && b <= 0xBF;
    switch (state) {
    case Accept:
        if (b < 0x80)
            return Accept;
        if (b >= 0xC2 && b <= 0xDF)
            return Need1;
        if (b == 0xE0)
            return AfterE0;
        if (b == 0xED)
            return AfterED;
        if (b >= 0xE1 && b <= 0xEF)
            return Need2;
        if (b == 0xF0)
            return AfterF0;
        if (b >= 0xF1 && b <= 0xF3)
            return Need3;
        if (b == 0xF4)
            return AfterF4;
        return Reject;
    case Need1:
        return cont ? Accept : Reject;
    case Need2:
        return cont ? Need1 : Reject;
    case Need3:
        return cont ? Need2 : Reject;
    case AfterE0:
        return b >= 0xA0 && b <= 0xBF ? Need1 : Reject;
    case AfterED:
        return b >= 0x80 && b <= 0x9F ? Need1 : Reject;
    case AfterF0:
        return b >= 0x90 && b <= 0xBF ? Need2 : Reject;
    case AfterF4:
        return b >= 0x80 && b <= 0x8F ? Need2 : Reject;
    default:
        return Reject;
    }
}

constexpr std::uint64_t Bits = 6;

constexpr std::array<std::uint64_t, 256> makeRows()
{
    std::array<std::uint64_t, 256> rows{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned s = 0; s < StateCount; ++s)
            rows[b] |= std::uint64_t(next(s, b) * Bits) << (s * Bits);
    return rows;
}

constexpr std::array<std::uint64_t, 256> rows = makeRows();

bool isAscii16(const unsigned char *s)
{
    std::uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + 8, 8);
    return ((a | b) & 0x8080808080808080ull) == 0;
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

std::uint64_t step(std::uint64_t state, unsigned char byte)
{
    // Only the low six bits of `state` count; the shift ignores the rest for free.
    return rows[byte] >> (state & 63);
}

// Byte by byte from the start: the end of the last whole sequence, and whether a
// bad sequence stopped the walk.
const unsigned char *exactPrefix(const unsigned char *s, const unsigned char *e, bool &invalid)
{
    std::uint64_t state = Accept * Bits;
    const unsigned char *good = s;
    for (; s != e; ++s) {
        state = step(state, *s) & 63;
        if (state == Reject * Bits) {
            invalid = true;
            break;
        }
        if (state == Accept * Bits)
            good = s + 1;
    }
    return good;
}

} // namespace

namespace detail {

const char *exactUtf8Prefix(const char *p, const char *end, bool &invalid)
{
    invalid = false;
    return reinterpret_cast<const char *>(
        exactPrefix(reinterpret_cast<const unsigned char *>(p), reinterpret_cast<const unsigned char *>(end), invalid));
}

// Each step of the automaton waits for the last, so the text goes as two halves,
// split where a sequence starts, whose chains of steps run side by side.
const char *validUtf8PrefixPortable(const char *p, const char *end, bool &invalid, std::int64_t &multiByte)
{
    invalid = false;
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    while (e - s >= 16 && isAscii16(s))
        s += 16;

    const unsigned char *mid = s + (e - s) / 2;
    for (int i = 0; i < 4 && mid != e && isContinuation(*mid); ++i)
        ++mid;
    std::uint64_t first = Accept * Bits;
    std::uint64_t second = Accept * Bits;
    const std::ptrdiff_t both = std::min(mid - s, e - mid);
    for (std::ptrdiff_t i = 0; i < both; ++i) {
        first = step(first, s[i]);
        second = step(second, mid[i]);
    }
    for (const unsigned char *x = s + both; x != mid; ++x)
        first = step(first, *x);
    for (const unsigned char *y = mid + both; y != e; ++y)
        second = step(second, *y);
    first &= 63;
    second &= 63;

    // Anything unusual, a bad byte or a first half that does not end where the
    // second begins, is looked at again one byte at a time.
    const char *valid = nullptr;
    if (first != Accept * Bits || second == Reject * Bits) {
        valid = reinterpret_cast<const char *>(exactPrefix(reinterpret_cast<const unsigned char *>(p), e, invalid));
    } else if (second == Accept * Bits) {
        valid = end;
    } else {
        // Cut off by the end: that sequence waits for the next stretch.
        const unsigned char *lead = e - 1;
        while (isContinuation(*lead))
            --lead;
        valid = reinterpret_cast<const char *>(lead);
    }
    multiByte = countMultiByteSequences(p, valid);
    return valid;
}

} // namespace detail

#if defined(VELLOMAR_VECTORS)
namespace detail {
// The tier of 16-byte vectors (SSE2, SIMD128), from Utf8Kernel.h at this width.
const char *validUtf8PrefixVector128(const char *p, const char *end, bool &invalid, std::int64_t &multiByte)
{
    return validUtf8PrefixVector(p, end, invalid, multiByte);
}
} // namespace detail
#endif

const char *validUtf8Prefix(const char *p, const char *end, bool &invalid, std::int64_t &multiByte)
{
    return decodeKernels().validUtf8Prefix(p, end, invalid, multiByte);
}

const char *validUtf8Prefix(const char *p, const char *end, bool &invalid)
{
    std::int64_t multiByte = 0;
    return validUtf8Prefix(p, end, invalid, multiByte);
}

const char *replaceInvalidUtf8(const char *p, const char *end, bool last, char *&out, Utf8Faults &faults)
{
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    const unsigned char *sequence = s; // where the sequence under way starts
    unsigned state = Accept;
    const auto replace = [&] {
        std::memcpy(out, "\xEF\xBF\xBD", 3);
        out += 3;
        ++faults.invalid;
    };
    while (s != e) {
        const unsigned next = unsigned(step(state * Bits, *s) & 63) / Bits;
        if (next == Reject) {
            // The maximal subpart: the lead and the continuations it allowed, or
            // this byte alone, which then starts nothing.
            replace();
            if (s == sequence)
                ++s;
            sequence = s;
            state = Accept;
            continue;
        }
        ++s;
        if (next == Accept) {
            std::memcpy(out, sequence, size_t(s - sequence));
            out += s - sequence;
            faults.multiByte += s - sequence > 1 ? 1 : 0;
            sequence = s;
        }
        state = next;
    }
    if (sequence == e || !last)
        return reinterpret_cast<const char *>(sequence);
    replace();
    faults.cutOffAtEnd = true;
    return end;
}

std::int64_t countMultiByteSequences(const char *p, const char *end)
{
    // A lead byte of two or more is 11xxxxxx: the top bit of each byte of a word
    // and the one below it, lined up by a shift, give one bit a lead. The bits are
    // summed in eight byte-wide lanes, emptied before they can overflow.
    constexpr std::uint64_t TopBits = 0x8080808080808080ull;
    std::int64_t count = 0;
    while (end - p >= 8) {
        std::uint64_t lanes = 0;
        for (int i = 0; i < 255 && end - p >= 8; ++i, p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            lanes += (word & (word << 1) & TopBits) >> 7;
        }
        // Byte lanes into 16-bit lanes, which hold their sum.
        const std::uint64_t pairs = (lanes & 0x00FF00FF00FF00FFull) + ((lanes >> 8) & 0x00FF00FF00FF00FFull);
        count += std::int64_t((pairs * 0x0001000100010001ull) >> 48);
    }
    for (; p != end; ++p)
        count += static_cast<unsigned char>(*p) >= 0xC0 ? 1 : 0;
    return count;
}

} // namespace vellomar
