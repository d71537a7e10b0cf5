// Built with -mavx2 -mbmi2 -mpopcnt; used only where the processor has them.
//
// The check by table lookups of Keiser and Lemire ("Validating UTF-8 in less than
// one instruction per byte", 2021). Each byte is looked up with the byte before it,
// by three nibbles, in tables of the faults that the pair can show; a fault is
// there when all three lookups name it. Only the third and fourth bytes of long
// sequences are told apart by a comparison with the bytes two and three back.
#include "core/Utf8.h"

#include <array>
#include <bit>
#include <cstdint>

#include <immintrin.h>

namespace vellomar::detail {

namespace {

// The faults, a bit each, by the first two bytes of a pair.
constexpr std::uint8_t TooShort = 1 << 0;     // a lead followed by ASCII or a lead
constexpr std::uint8_t TooLong = 1 << 1;      // ASCII followed by a continuation
constexpr std::uint8_t Overlong3 = 1 << 2;    // E0 80..9F
constexpr std::uint8_t TooLarge = 1 << 3;     // F4 90..BF, F5..FF 90..BF
constexpr std::uint8_t Surrogate = 1 << 4;    // ED A0..BF
constexpr std::uint8_t Overlong2 = 1 << 5;    // C0..C1 80..BF
constexpr std::uint8_t TooLarge1000 = 1 << 6; // F5..FF 80..8F
constexpr std::uint8_t Overlong4 = 1 << 6;    // F0 80..8F
constexpr std::uint8_t TwoContinuations = 1 << 7;
constexpr std::uint8_t Carry = TooShort | TooLong | TwoContinuations; // whatever the first byte's low nibble

// What the fault bits of a pair can be, by one nibble: of the first byte's high and
// low nibbles, and of the second byte's high one.
using Table = std::array<std::uint8_t, 16>;

// clang-format off
constexpr Table FirstHigh = {
    TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, // ASCII
    TwoContinuations, TwoContinuations, TwoContinuations, TwoContinuations,
    TooShort | Overlong2,                           // C0..CF
    TooShort,                                       // D0..DF
    TooShort | Overlong3 | Surrogate,               // E0..EF
    TooShort | TooLarge | TooLarge1000 | Overlong4, // F0..FF
};

constexpr std::uint8_t Above = Carry | TooLarge | TooLarge1000; // too large after F4
constexpr Table FirstLow = {
    Carry | Overlong3 | Overlong2 | Overlong4, // x0
    Carry | Overlong2,                         // x1
    Carry, Carry,
    Carry | TooLarge,                          // x4
    Above, Above, Above, Above, Above, Above, Above, Above,
    Above | Surrogate,                         // xD
    Above, Above,
};

constexpr std::uint8_t Continuation = TooLong | Overlong2 | TwoContinuations;
constexpr Table SecondHigh = {
    TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, // ASCII
    Continuation | Overlong3 | TooLarge1000 | Overlong4, // 80..8F
    Continuation | Overlong3 | TooLarge,                 // 90..9F
    Continuation | Surrogate | TooLarge,                 // A0..AF
    Continuation | Surrogate | TooLarge,                 // B0..BF
    TooShort, TooShort, TooShort, TooShort,              // leads
};
// clang-format on

// A table in both lanes, for _mm256_shuffle_epi8.
__m256i inBothLanes(const Table &table)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table.data())));
}

struct Tables
{
    __m256i firstHigh = inBothLanes(FirstHigh);
    __m256i firstLow = inBothLanes(FirstLow);
    __m256i secondHigh = inBothLanes(SecondHigh);
    __m256i lowNibble = _mm256_set1_epi8(0x0F);
    // The last three bytes of a vector that leave no sequence open: below F0, E0, C0.
    __m256i complete = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, char(0xEF), char(0xDF), char(0xBF));
};

// The bytes of `input` moved up by N, with the last N of `previous` in front.
template <int N>
__m256i before(__m256i input, __m256i previous)
{
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

__m256i highNibbles(__m256i x, const Tables &t)
{
    return _mm256_and_si256(_mm256_srli_epi16(x, 4), t.lowNibble);
}

// The faults of `input`, the 32 bytes after `previous`: non-zero bytes where any.
__m256i faults(__m256i input, __m256i previous, const Tables &t)
{
    const __m256i previous1 = before<1>(input, previous);
    const __m256i byPair
        = _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(t.firstHigh, highNibbles(previous1, t)),
                                            _mm256_shuffle_epi8(t.firstLow, _mm256_and_si256(previous1, t.lowNibble))),
                           _mm256_shuffle_epi8(t.secondHigh, highNibbles(input, t)));
    // Continuations that a lead two or three bytes back calls for: the top bit.
    const __m256i third = _mm256_subs_epu8(before<2>(input, previous), _mm256_set1_epi8(char(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(before<3>(input, previous), _mm256_set1_epi8(char(0xF0 - 0x80)));
    const __m256i calledFor = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
    return _mm256_xor_si256(calledFor, byPair);
}

// The leads of multi-byte sequences, C0..FF, a bit each.
std::uint64_t leads(__m256i x)
{
    const __m256i lead = _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(char(0xBF))), x);
    return std::uint32_t(_mm256_movemask_epi8(lead));
}

} // namespace

const char *validUtf8PrefixAvx2(const char *p, const char *end, bool &invalid, qint64 &multiByte)
{
    const Tables t;
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    __m256i previous = _mm256_setzero_si256();
    bool open = false; // whether the last block ended inside a sequence
    qint64 count = 0;
    for (; e - s >= 64; s += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + 32));
        if (!open && _mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
            previous = b;
            continue;
        }
        const __m256i bad = _mm256_or_si256(faults(a, previous, t), faults(b, a, t));
        if (_mm256_testz_si256(bad, bad) == 0)
            break;
        count += std::popcount(leads(a) | leads(b) << 32);
        const __m256i unfinished = _mm256_subs_epu8(b, t.complete);
        open = _mm256_testz_si256(unfinished, unfinished) == 0;
        previous = b;
    }
    // From the start of the last sequence begun, byte by byte: the first block
    // that failed, or the last bytes.
    const unsigned char *back = s;
    if (s != reinterpret_cast<const unsigned char *>(p)) {
        while ((back[-1] & 0xC0) == 0x80)
            --back;
        if (back[-1] >= 0xC0) {
            --back; // the lead, counted with its block
            --count;
        }
    }
    const char *valid = exactUtf8Prefix(reinterpret_cast<const char *>(back), end, invalid);
    multiByte = count + countMultiByteSequences(reinterpret_cast<const char *>(back), valid);
    return valid;
}

} // namespace vellomar::detail
