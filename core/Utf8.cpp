#include "Utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace vellomar {

namespace {

// A UTF-8 validating automaton in "shift" form: the state is a bit offset, and the
// row of the next byte, shifted right by it, holds the next state in its low six
// bits. One shift per byte, with no branch on the byte's kind.
enum State : unsigned {
    Accept,      // between sequences
    Reject,      // absorbing
    Need1,       // one more continuation byte
    Need2,
    Need3,
    AfterE0,     // A0..BF, then one more (no overlongs)
    AfterED,     // 80..9F, then one more (no surrogates)
    AfterF0,     // 90..BF, then two more (no overlongs)
    AfterF4,     // 80..8F, then two more (nothing above U+10FFFF)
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

constexpr unsigned Bits = 6;

constexpr std::array<std::uint64_t, 256> makeRows()
{
    std::array<std::uint64_t, 256> rows{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned s = 0; s < StateCount; ++s)
            rows[b] |= std::uint64_t(next(s, b) * Bits) << (s * Bits);
    return rows;
}

constexpr std::array<std::uint64_t, 256> rows = makeRows();

bool isAscii8(const unsigned char *s)
{
    std::uint64_t word;
    std::memcpy(&word, s, 8);
    return (word & 0x8080808080808080ull) == 0;
}

} // namespace

const char *validUtf8Prefix(const char *p, const char *end, bool &invalid)
{
    invalid = false;
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    const unsigned char *sequenceStart = s; // start of the sequence under way
    std::uint64_t state = Accept * Bits;
    while (s != e) {
        // Between sequences, runs of ASCII go eight bytes at a time.
        if (state == Accept * Bits) {
            while (e - s >= 8 && isAscii8(s))
                s += 8;
            sequenceStart = s;
        }
        // Then up to 64 bytes through the automaton before looking at the state. Only
        // the low six bits of `state` count; the shift ignores the rest for free.
        const unsigned char *stop = e - s > 64 ? s + 64 : e;
        for (; stop - s >= 8; s += 8) {
            for (int i = 0; i < 8; ++i)
                state = rows[s[i]] >> (state & 63);
        }
        for (; s != stop; ++s)
            state = rows[*s] >> (state & 63);
        state &= 63;
        if (state == Reject * Bits)
            break;
        if (state != Accept * Bits) {
            // Mid-sequence: remember where that sequence began (at most three back).
            const unsigned char *lead = s - 1;
            while ((*lead & 0xC0) == 0x80)
                --lead;
            sequenceStart = lead;
        } else {
            sequenceStart = s;
        }
    }
    if (state == Reject * Bits) {
        invalid = true;
        // Report the end of the valid prefix: walk again from a known good point.
        const auto *q = reinterpret_cast<const unsigned char *>(p);
        std::uint64_t st = Accept * Bits;
        const unsigned char *good = q;
        for (; q != e; ++q) {
            st = (rows[*q] >> st) & 63;
            if (st == Reject * Bits)
                break;
            if (st == Accept * Bits)
                good = q + 1;
        }
        return reinterpret_cast<const char *>(good);
    }
    return reinterpret_cast<const char *>(state == Accept * Bits ? s : sequenceStart);
}

qsizetype utf8ToUtf16(const char *p, const char *end, char16_t *out)
{
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    char16_t *o = out;
    while (s != e) {
        const unsigned c = *s;
        if (c < 0x80) {
            *o++ = char16_t(c);
            ++s;
            continue;
        }
        const auto available = e - s;
        if ((c & 0xF0) == 0xE0 && available >= 3) {
            const unsigned c1 = s[1], c2 = s[2];
            if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80 || (c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F))
                return -1;
            *o++ = char16_t((c & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F));
            s += 3;
        } else if (c >= 0xC2 && c <= 0xDF && available >= 2) {
            const unsigned c1 = s[1];
            if ((c1 & 0xC0) != 0x80)
                return -1;
            *o++ = char16_t((c & 0x1F) << 6 | (c1 & 0x3F));
            s += 2;
        } else if (c >= 0xF0 && c <= 0xF4 && available >= 4) {
            const unsigned c1 = s[1], c2 = s[2], c3 = s[3];
            if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80 || (c3 & 0xC0) != 0x80 || (c == 0xF0 && c1 < 0x90)
                || (c == 0xF4 && c1 > 0x8F))
                return -1;
            const char32_t cp = (c & 0x07) << 18 | (c1 & 0x3F) << 12 | (c2 & 0x3F) << 6 | (c3 & 0x3F);
            *o++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            s += 4;
        } else {
            return -1;
        }
    }
    return o - out;
}

} // namespace vellomar
