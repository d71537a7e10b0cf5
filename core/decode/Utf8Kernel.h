#pragma once

// The UTF-8 check of the vector tiers, on blocks of 64 bytes by masks of the kinds of
// bytes, built once for each width: included by Utf8.cpp (SSE2, SIMD128) and Utf8Avx2.cpp
// only.
// (A check by table lookups, as Keiser and Lemire's, needs a byte shuffle, which SSE2
// lacks; with AVX2 it measured 24 GB/s against this one's 16 GB/s on Chinese text,
// both far beyond what reading and cutting take, so one algorithm serves both.)
#include "core/base/VectorOps.h"
#include "core/decode/Utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace vellomar::detail {

namespace {

// The kinds of the 64 bytes of a block that the check needs, a bit each.
struct Utf8Masks
{
    std::uint64_t nonAscii = 0;
    std::uint64_t continuation = 0; // 80..BF
    std::uint64_t upTo8F = 0;       // 80..8F
    std::uint64_t upTo9F = 0;       // 80..9F
    std::uint64_t lead2 = 0;        // C2..DF
    std::uint64_t lead3 = 0;        // E0..EF
    std::uint64_t lead4 = 0;        // F0..F4
    std::uint64_t e0 = 0, ed = 0, f0 = 0, f4 = 0;
};

// The bytes whose top bits, under `mask`, are `value`.
inline std::uint64_t withTop(const unsigned char *s, unsigned char mask, unsigned char value)
{
    return bitsOf64(s, [&](Vector x) { return equal(both(x, splat(mask)), splat(value)); });
}

inline std::uint64_t equalTo(const unsigned char *s, unsigned char value)
{
    return bitsOf64(s, [&](Vector x) { return equal(x, splat(value)); });
}

// The top bit of each byte: the bytes that are not ASCII.
inline std::uint64_t nonAscii(const unsigned char *s)
{
    return bitsOf64(s, [](Vector x) { return x; });
}

// Only the masks that a block needs: most text, Chinese included, has no E0, ED or
// F0 and above, and after none of them the narrower ranges need no look.
inline Utf8Masks classify(const unsigned char *s, bool afterNarrowLead)
{
    Utf8Masks m;
    m.nonAscii = nonAscii(s);
    m.continuation = withTop(s, 0xC0, 0x80);
    m.lead2 = withTop(s, 0xE0, 0xC0) & bitsOf64(s, [](Vector x) { return atLeast(x, splat(0xC2)); });
    m.lead3 = withTop(s, 0xF0, 0xE0);
    const std::uint64_t narrowLeads = bitsOf64(s, [](Vector x) {
        return either(either(equal(x, splat(0xE0)), equal(x, splat(0xED))), atLeast(x, splat(0xF0)));
    });
    if (narrowLeads == 0 && !afterNarrowLead)
        return m;
    m.upTo8F = withTop(s, 0xF0, 0x80);
    m.upTo9F = withTop(s, 0xE0, 0x80);
    m.lead4 = bitsOf64(s, [](Vector x) { return both(atLeast(x, splat(0xF0)), atMost(x, splat(0xF4))); });
    m.e0 = equalTo(s, 0xE0);
    m.ed = equalTo(s, 0xED);
    m.f0 = equalTo(s, 0xF0);
    m.f4 = equalTo(s, 0xF4);
    return m;
}

// The check itself. A block is valid when its continuation bytes are exactly those
// that its leads (and those of the last block) call for, it has no byte that is
// never UTF-8, and the second bytes after E0, ED, F0 and F4 keep to their narrower
// ranges (no overlong forms, no surrogates, nothing above U+10FFFF). The first
// block that is not, and the last bytes, are looked at byte by byte.
const char *validUtf8PrefixVector(const char *p, const char *end, bool &invalid, std::int64_t &multiByte)
{
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    std::uint64_t owed = 0;    // continuation bytes called for by the last block
    std::uint64_t afterE0 = 0; // whether it ended in E0, ED, F0 or F4
    std::uint64_t afterED = 0;
    std::uint64_t afterF0 = 0;
    std::uint64_t afterF4 = 0;
    std::int64_t count = 0;
    for (; e - s >= 64; s += 64) {
        if (owed == 0 && nonAscii(s) == 0)
            continue;
        const Utf8Masks m = classify(s, (afterE0 | afterED | afterF0 | afterF4) != 0);
        const std::uint64_t leads = m.lead2 | m.lead3 | m.lead4;
        const std::uint64_t long3 = m.lead3 | m.lead4;
        const std::uint64_t called = (leads << 1) | (long3 << 2) | (m.lead4 << 3) | owed;
        const std::uint64_t neverUtf8 = m.nonAscii & ~m.continuation & ~leads;
        const std::uint64_t e0 = (m.e0 << 1) | afterE0;
        const std::uint64_t ed = (m.ed << 1) | afterED;
        const std::uint64_t f0 = (m.f0 << 1) | afterF0;
        const std::uint64_t f4 = (m.f4 << 1) | afterF4;
        const std::uint64_t outOfRange = (e0 & m.upTo9F) | (ed & ~m.upTo9F) | (f0 & m.upTo8F) | (f4 & ~m.upTo8F);
        if ((called ^ m.continuation) != 0 || neverUtf8 != 0 || (outOfRange & m.continuation) != 0)
            break;
        count += std::popcount(leads);
        owed = (leads >> 63) | (long3 >> 62) | (m.lead4 >> 61);
        afterE0 = m.e0 >> 63;
        afterED = m.ed >> 63;
        afterF0 = m.f0 >> 63;
        afterF4 = m.f4 >> 63;
    }
    // From the start of the last sequence begun, byte by byte: the first block
    // that failed, or the last bytes.
    const unsigned char *back = s;
    if (owed != 0) {
        while ((*(back - 1) & 0xC0) == 0x80)
            --back;
        --back; // the lead, counted with its block
        --count;
    }
    const char *valid = exactUtf8Prefix(reinterpret_cast<const char *>(back), end, invalid);
    multiByte = count + countMultiByteSequences(reinterpret_cast<const char *>(back), valid);
    return valid;
}

} // namespace

} // namespace vellomar::detail
