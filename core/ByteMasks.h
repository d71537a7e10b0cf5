#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && !defined(VELLOMAR_PORTABLE)
#define VELLOMAR_X86 1
#include <immintrin.h>
#endif

// What the cutter needs to know of a block of 64 bytes, found on the processor at
// hand: SSE2, which every x86-64 processor has; AVX2 with BMI2 and POPCNT in the
// file built for them (BlockCutterAvx2.cpp), used where the processor has them;
// plain code elsewhere, and in a build with VELLOMAR_PORTABLE, which the tests run
// too.

namespace vellomar {

// The kinds of the 64 bytes of a block, a bit each, the first byte in the lowest bit.
struct ByteMasks
{
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
    std::uint64_t continuation = 0; // 10xxxxxx: no character starts here
    std::uint64_t fourByteLead = 0; // 11110xxx: a character of two UTF-16 units starts here
    std::uint64_t above20 = 0;      // above U+0020: not blank

    friend bool operator==(const ByteMasks &, const ByteMasks &) = default;
};

// Byte by byte: what every processor runs, and what the vector code is held to.
inline ByteMasks classifyBytesPortable(const unsigned char *s)
{
    ByteMasks m;
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t(1) << i;
        const unsigned char b = s[i];
        m.cr |= b == '\r' ? bit : 0;
        m.lf |= b == '\n' ? bit : 0;
        m.continuation |= (b & 0xC0) == 0x80 ? bit : 0;
        m.fourByteLead |= b >= 0xF0 ? bit : 0;
        m.above20 |= b > 0x20 ? bit : 0;
    }
    return m;
}

// The lowest set bit of `bits` after `n` others, alone; none when there are not so many.
inline std::uint64_t nthSetBitPortable(std::uint64_t bits, int n)
{
    for (; n > 0; --n)
        bits &= bits - 1;
    return bits & (~bits + 1);
}

#ifdef VELLOMAR_X86

// Sixteen bytes at a time, with the SSE2 that every x86-64 processor has.
inline ByteMasks classifyBytesSse2(const unsigned char *s)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i top2 = _mm_set1_epi8(char(0xC0));
    const __m128i cont = _mm_set1_epi8(char(0x80));
    const __m128i f0 = _mm_set1_epi8(char(0xF0));
    const __m128i space = _mm_set1_epi8(0x20);
    ByteMasks m;
    for (int i = 0; i < 4; ++i) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + std::ptrdiff_t(16) * i));
        const auto bits
            = [i](__m128i flags) { return std::uint64_t(std::uint16_t(_mm_movemask_epi8(flags))) << (16 * i); };
        m.cr |= bits(_mm_cmpeq_epi8(x, cr));
        m.lf |= bits(_mm_cmpeq_epi8(x, lf));
        m.continuation |= bits(_mm_cmpeq_epi8(_mm_and_si128(x, top2), cont));
        m.fourByteLead |= bits(_mm_cmpeq_epi8(_mm_max_epu8(x, f0), x));
        m.above20 |= bits(_mm_cmpeq_epi8(_mm_min_epu8(x, space), x)) ^ (std::uint64_t(0xFFFF) << (16 * i));
    }
    return m;
}

#ifdef __AVX2__
// Thirty-two bytes at a time.
inline ByteMasks classifyBytesAvx2(const unsigned char *s)
{
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i top2 = _mm256_set1_epi8(char(0xC0));
    const __m256i cont = _mm256_set1_epi8(char(0x80));
    const __m256i f0 = _mm256_set1_epi8(char(0xF0));
    const __m256i space = _mm256_set1_epi8(0x20);
    ByteMasks m;
    for (int i = 0; i < 2; ++i) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + std::ptrdiff_t(32) * i));
        const auto bits
            = [i](__m256i flags) { return std::uint64_t(std::uint32_t(_mm256_movemask_epi8(flags))) << (32 * i); };
        m.cr |= bits(_mm256_cmpeq_epi8(x, cr));
        m.lf |= bits(_mm256_cmpeq_epi8(x, lf));
        m.continuation |= bits(_mm256_cmpeq_epi8(_mm256_and_si256(x, top2), cont));
        m.fourByteLead |= bits(_mm256_cmpeq_epi8(_mm256_max_epu8(x, f0), x));
        m.above20 |= bits(_mm256_cmpeq_epi8(_mm256_min_epu8(x, space), x)) ^ (std::uint64_t(0xFFFFFFFF) << (32 * i));
    }
    return m;
}
#endif

#endif

// The block code of each kind of processor, for the cutter's template.
struct PortableKernel
{
    static ByteMasks classify(const unsigned char *s) { return classifyBytesPortable(s); }
    static std::uint64_t nthSetBit(std::uint64_t bits, int n) { return nthSetBitPortable(bits, n); }
};

#ifdef VELLOMAR_X86
struct Sse2Kernel
{
    static ByteMasks classify(const unsigned char *s) { return classifyBytesSse2(s); }
    static std::uint64_t nthSetBit(std::uint64_t bits, int n) { return nthSetBitPortable(bits, n); }
};
#endif

#if defined(__AVX2__) && defined(__BMI2__)
struct Avx2Kernel
{
    static ByteMasks classify(const unsigned char *s) { return classifyBytesAvx2(s); }
    static std::uint64_t nthSetBit(std::uint64_t bits, int n) { return _pdep_u64(std::uint64_t(1) << n, bits); }
};
#endif

} // namespace vellomar
