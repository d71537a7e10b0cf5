#pragma once

// UTF-16 to UTF-8, built for each kind of processor: included by Utf16.cpp and
// Utf16Avx2.cpp only.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSSE3__)
#include <immintrin.h>
#endif

namespace vellomar::detail {

namespace {

template <bool LittleEndian>
unsigned unitAt(const unsigned char *b)
{
    return LittleEndian ? unsigned(b[0] | b[1] << 8) : unsigned(b[0] << 8 | b[1]);
}

// One unit, or a pair, at `b`; moves `b` and `o` past them.
template <bool LittleEndian>
void convertOne(const unsigned char *&b, const unsigned char *end, char *&o)
{
    const unsigned u = unitAt<LittleEndian>(b);
    b += 2;
    if (u < 0x80) {
        *o++ = char(u);
    } else if (u < 0x800) {
        o[0] = char(0xC0 | (u >> 6));
        o[1] = char(0x80 | (u & 0x3F));
        o += 2;
    } else if (u < 0xD800 || u > 0xDFFF) {
        o[0] = char(0xE0 | (u >> 12));
        o[1] = char(0x80 | ((u >> 6) & 0x3F));
        o[2] = char(0x80 | (u & 0x3F));
        o += 3;
    } else if (u <= 0xDBFF && b != end && (unitAt<LittleEndian>(b) & 0xFC00) == 0xDC00) {
        const unsigned cp = 0x10000 + ((u - 0xD800) << 10) + (unitAt<LittleEndian>(b) - 0xDC00);
        b += 2;
        o[0] = char(0xF0 | (cp >> 18));
        o[1] = char(0x80 | ((cp >> 12) & 0x3F));
        o[2] = char(0x80 | ((cp >> 6) & 0x3F));
        o[3] = char(0x80 | (cp & 0x3F));
        o += 4;
    } else {
        std::memcpy(o, "\xEF\xBF\xBD", 3); // a half on its own
        o += 3;
    }
}

#if defined(__SSSE3__)
// Eight units that all take three bytes, as Chinese does, go as 24 bytes at once:
// the three bytes of each worked out side by side, then put in order by shuffles.
// False, and nothing written, when one of them takes another form.
template <bool LittleEndian>
bool convertEightOfThree(const unsigned char *b, char *o)
{
    __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
    if (!LittleEndian)
        u = _mm_shuffle_epi8(u, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
    const __m128i zero = _mm_setzero_si128();
    const __m128i below800 = _mm_cmpeq_epi16(_mm_srli_epi16(u, 11), zero);
    const __m128i surrogate
        = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(short(0xF800))), _mm_set1_epi16(short(0xD800)));
    if (_mm_movemask_epi8(_mm_or_si128(below800, surrogate)) != 0)
        return false;
    const __m128i six = _mm_set1_epi16(0x3F);
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(u, 12), _mm_set1_epi16(0xE0));
    const __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(u, 6), six), _mm_set1_epi16(0x80));
    const __m128i last = _mm_or_si128(_mm_and_si128(u, six), _mm_set1_epi16(0x80));
    const __m128i firstTwo = _mm_or_si128(lead, _mm_slli_epi16(middle, 8)); // lead, middle of each unit
    const __m128i thirds = _mm_packus_epi16(last, last);                    // the last bytes, eight of them
    const auto Z = char(0x80);                                              // a zero byte
    const __m128i low
        = _mm_or_si128(_mm_shuffle_epi8(firstTwo, _mm_setr_epi8(0, 1, Z, 2, 3, Z, 4, 5, Z, 6, 7, Z, 8, 9, Z, 10)),
                       _mm_shuffle_epi8(thirds, _mm_setr_epi8(Z, Z, 0, Z, Z, 1, Z, Z, 2, Z, Z, 3, Z, Z, 4, Z)));
    const __m128i high
        = _mm_or_si128(_mm_shuffle_epi8(firstTwo, _mm_setr_epi8(11, Z, 12, 13, Z, 14, 15, Z, Z, Z, Z, Z, Z, Z, Z, Z)),
                       _mm_shuffle_epi8(thirds, _mm_setr_epi8(Z, 5, Z, Z, 6, Z, Z, 7, Z, Z, Z, Z, Z, Z, Z, Z)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), low);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o + 16), high);
    return true;
}
#endif

template <bool LittleEndian>
char *convertUnits(const unsigned char *b, std::ptrdiff_t count, char *o)
{
    const unsigned char *const end = b + 2 * count;
    while (b != end) {
#if defined(__SSSE3__)
        if (end - b >= 16 && convertEightOfThree<LittleEndian>(b, o)) {
            b += 16;
            o += 24;
            continue;
        }
#endif
        convertOne<LittleEndian>(b, end, o);
    }
    return o;
}

} // namespace

} // namespace vellomar::detail
