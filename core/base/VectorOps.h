#pragma once

// The few vector operations that the block code needs, 32 bytes wide in a file built
// with AVX2, 16 bytes wide with the SSE2 of every x86-64 processor otherwise and with
// WebAssembly's SIMD128. Each file that includes this gets its own copy (internal
// linkage), of its width.

#include "core/base/Platform.h"

#include <cstdint>

#if defined(VELLOMAR_X86)
#include <immintrin.h>
#elif defined(VELLOMAR_WASM_SIMD)
#include <wasm_simd128.h>
#else
#error "a build without vectors includes no vector code"
#endif

namespace vellomar::detail {

namespace {

#if defined(__AVX2__)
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
#elif defined(VELLOMAR_X86)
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
#else
using Vector = v128_t;
constexpr int Lanes = 16;
inline Vector load(const unsigned char *s)
{
    return wasm_v128_load(s);
}
inline Vector splat(unsigned char b)
{
    return wasm_u8x16_splat(b);
}
inline std::uint64_t bits(Vector flags)
{
    return wasm_i8x16_bitmask(flags);
}
inline Vector equal(Vector a, Vector b)
{
    return wasm_i8x16_eq(a, b);
}
inline Vector both(Vector a, Vector b)
{
    return wasm_v128_and(a, b);
}
inline Vector atLeast(Vector x, Vector lo)
{
    return wasm_u8x16_ge(x, lo);
}
inline Vector atMost(Vector x, Vector hi)
{
    return wasm_u8x16_le(x, hi);
}
inline Vector either(Vector a, Vector b)
{
    return wasm_v128_or(a, b);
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
