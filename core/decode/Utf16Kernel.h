#pragma once

// UTF-16 to UTF-8, built for each kind of processor: included by Utf16.cpp and
// Utf16Avx2.cpp only. The vector form needs a byte shuffle: SSSE3 (the AVX2 tier on
// x86-64, where the SSE2 tier has none) or WebAssembly's SIMD128.

#include "core/base/Platform.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(VELLOMAR_X86) && defined(__SSSE3__)
#include <immintrin.h>
#define VELLOMAR_UTF16_VECTORS 1
#elif defined(VELLOMAR_WASM_SIMD)
#include <wasm_simd128.h>
#define VELLOMAR_UTF16_VECTORS 1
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

#if defined(VELLOMAR_UTF16_VECTORS)
// The 16-byte operations of the vector form, in the instructions this file is built
// with: eight units, or sixteen bytes.
#if defined(VELLOMAR_X86)
using Units = __m128i;
inline Units loadUnits(const unsigned char *b)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
}
inline Units bytesOf(char b0, char b1, char b2, char b3, char b4, char b5, char b6, char b7, char b8, char b9, char b10,
                     char b11, char b12, char b13, char b14, char b15)
{
    return _mm_setr_epi8(b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15);
}
// The bytes of `v` in the order `order` gives; an index of 0x80 makes a zero byte.
inline Units shuffled(Units v, Units order)
{
    return _mm_shuffle_epi8(v, order);
}
inline Units unitsOf(unsigned short u)
{
    return _mm_set1_epi16(short(u));
}
template <int N>
Units shiftedRight(Units v)
{
    return _mm_srli_epi16(v, N);
}
template <int N>
Units shiftedLeft(Units v)
{
    return _mm_slli_epi16(v, N);
}
inline Units equalUnits(Units a, Units b)
{
    return _mm_cmpeq_epi16(a, b);
}
inline Units both(Units a, Units b)
{
    return _mm_and_si128(a, b);
}
inline Units either(Units a, Units b)
{
    return _mm_or_si128(a, b);
}
inline bool anySet(Units v)
{
    return _mm_movemask_epi8(v) != 0;
}
// The low byte of each unit, eight bytes, twice.
inline Units lowBytesTwice(Units v)
{
    return _mm_packus_epi16(v, v);
}
inline void store24(char *o, Units low16, Units high8)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), low16);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o + 16), high8);
}
#else
using Units = v128_t;
inline Units loadUnits(const unsigned char *b)
{
    return wasm_v128_load(b);
}
inline Units bytesOf(char b0, char b1, char b2, char b3, char b4, char b5, char b6, char b7, char b8, char b9, char b10,
                     char b11, char b12, char b13, char b14, char b15)
{
    return wasm_i8x16_make(b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15);
}
inline Units shuffled(Units v, Units order)
{
    return wasm_i8x16_swizzle(v, order); // an index past 15 makes a zero byte
}
inline Units unitsOf(unsigned short u)
{
    return wasm_u16x8_splat(u);
}
template <int N>
Units shiftedRight(Units v)
{
    return wasm_u16x8_shr(v, N);
}
template <int N>
Units shiftedLeft(Units v)
{
    return wasm_i16x8_shl(v, N);
}
inline Units equalUnits(Units a, Units b)
{
    return wasm_i16x8_eq(a, b);
}
inline Units both(Units a, Units b)
{
    return wasm_v128_and(a, b);
}
inline Units either(Units a, Units b)
{
    return wasm_v128_or(a, b);
}
inline bool anySet(Units v)
{
    return wasm_v128_any_true(v);
}
inline Units lowBytesTwice(Units v)
{
    return wasm_u8x16_narrow_i16x8(v, v);
}
inline void store24(char *o, Units low16, Units high8)
{
    wasm_v128_store(o, low16);
    wasm_v128_store64_lane(o + 16, high8, 0);
}
#endif

// Eight units that all take three bytes, as Chinese does, go as 24 bytes at once:
// the three bytes of each worked out side by side, then put in order by shuffles.
// False, and nothing written, when one of them takes another form.
template <bool LittleEndian>
bool convertEightOfThree(const unsigned char *b, char *o)
{
    Units u = loadUnits(b);
    if (!LittleEndian)
        u = shuffled(u, bytesOf(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
    const Units below800 = equalUnits(shiftedRight<11>(u), unitsOf(0));
    const Units surrogate = equalUnits(both(u, unitsOf(0xF800)), unitsOf(0xD800));
    if (anySet(either(below800, surrogate)))
        return false;
    const Units six = unitsOf(0x3F);
    const Units lead = either(shiftedRight<12>(u), unitsOf(0xE0));
    const Units middle = either(both(shiftedRight<6>(u), six), unitsOf(0x80));
    const Units last = either(both(u, six), unitsOf(0x80));
    const Units firstTwo = either(lead, shiftedLeft<8>(middle)); // lead, middle of each unit
    const Units thirds = lowBytesTwice(last);                    // the last bytes, eight of them
    const auto Z = char(0x80);                                   // a zero byte
    const Units low = either(shuffled(firstTwo, bytesOf(0, 1, Z, 2, 3, Z, 4, 5, Z, 6, 7, Z, 8, 9, Z, 10)),
                             shuffled(thirds, bytesOf(Z, Z, 0, Z, Z, 1, Z, Z, 2, Z, Z, 3, Z, Z, 4, Z)));
    const Units high = either(shuffled(firstTwo, bytesOf(11, Z, 12, 13, Z, 14, 15, Z, Z, Z, Z, Z, Z, Z, Z, Z)),
                              shuffled(thirds, bytesOf(Z, 5, Z, Z, 6, Z, Z, 7, Z, Z, Z, Z, Z, Z, Z, Z)));
    store24(o, low, high);
    return true;
}
#endif

// The units at `b`, `count` of them, as UTF-8 at `o`; the end of what was written.
template <bool LittleEndian, bool Vectors>
char *convertUnits(const unsigned char *b, std::ptrdiff_t count, char *o)
{
    const unsigned char *const end = b + 2 * count;
    while (b != end) {
#if defined(VELLOMAR_UTF16_VECTORS)
        if constexpr (Vectors) {
            if (end - b >= 16 && convertEightOfThree<LittleEndian>(b, o)) {
                b += 16;
                o += 24;
                continue;
            }
        }
#endif
        convertOne<LittleEndian>(b, end, o);
    }
    return o;
}

} // namespace

} // namespace vellomar::detail
