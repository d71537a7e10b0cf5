#pragma once

// The few vector operations that the block code needs, 32 bytes wide in a file built
// with AVX2 and 16 bytes wide with the SSE2 of every x86-64 processor otherwise.
// Each file that includes this gets its own copy (internal linkage), of its width.

#include <cstdint>

#include <immintrin.h>

namespace vellomar::detail {

namespace {

#ifdef __AVX2__
using Vector = __m256i;
constexpr int Lanes = 32;
inline Vector load(const unsigned char *s)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s));
}
inline Vector splat(unsigned char b)
{
    return _mm256_set1_epi8(char(b));
}
inline std::uint64_t bits(Vector flags)
{
    return std::uint32_t(_mm256_movemask_epi8(flags));
}
inline Vector equal(Vector a, Vector b)
{
    return _mm256_cmpeq_epi8(a, b);
}
inline Vector both(Vector a, Vector b)
{
    return _mm256_and_si256(a, b);
}
inline Vector atLeast(Vector x, Vector lo)
{
    return equal(_mm256_max_epu8(x, lo), x);
}
inline Vector atMost(Vector x, Vector hi)
{
    return equal(_mm256_min_epu8(x, hi), x);
}
inline Vector either(Vector a, Vector b)
{
    return _mm256_or_si256(a, b);
}
inline Vector butNot(Vector a, Vector b)
{
    return _mm256_andnot_si256(b, a);
}
inline Vector zero()
{
    return _mm256_setzero_si256();
}
// Each byte of `count` less each of `flags`: one more where a flag is set (0xFF).
inline Vector countIn(Vector count, Vector flags)
{
    return _mm256_sub_epi8(count, flags);
}
inline std::uint64_t sumOfBytes(Vector counts)
{
    const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
    return std::uint64_t(_mm256_extract_epi64(sums, 0)) + std::uint64_t(_mm256_extract_epi64(sums, 1))
        + std::uint64_t(_mm256_extract_epi64(sums, 2)) + std::uint64_t(_mm256_extract_epi64(sums, 3));
}
#else
using Vector = __m128i;
constexpr int Lanes = 16;
inline Vector load(const unsigned char *s)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
}
inline Vector splat(unsigned char b)
{
    return _mm_set1_epi8(char(b));
}
inline std::uint64_t bits(Vector flags)
{
    return std::uint16_t(_mm_movemask_epi8(flags));
}
inline Vector equal(Vector a, Vector b)
{
    return _mm_cmpeq_epi8(a, b);
}
inline Vector both(Vector a, Vector b)
{
    return _mm_and_si128(a, b);
}
inline Vector atLeast(Vector x, Vector lo)
{
    return equal(_mm_max_epu8(x, lo), x);
}
inline Vector atMost(Vector x, Vector hi)
{
    return equal(_mm_min_epu8(x, hi), x);
}
inline Vector either(Vector a, Vector b)
{
    return _mm_or_si128(a, b);
}
inline Vector butNot(Vector a, Vector b)
{
    return _mm_andnot_si128(b, a);
}
inline Vector zero()
{
    return _mm_setzero_si128();
}
inline Vector countIn(Vector count, Vector flags)
{
    return _mm_sub_epi8(count, flags);
}
inline std::uint64_t sumOfBytes(Vector counts)
{
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return std::uint64_t(_mm_cvtsi128_si64(sums)) + std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}
#endif

// A flag for each of the 64 bytes at `s`: the 0xFF bytes of `flags(vector)`, as bits.
template <typename Flags>
std::uint64_t bitsOf64(const unsigned char *s, Flags flags)
{
    std::uint64_t all = 0;
    for (int i = 0; i < 64; i += Lanes)
        all |= bits(flags(load(s + i))) << i;
    return all;
}

} // namespace

} // namespace vellomar::detail
