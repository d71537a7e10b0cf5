#pragma once

#include "core/cut/CutRule.h"

#include <cstdint>

// What the cutter needs to know of a block of 64 bytes. Found here in plain code, the
// portable tier; with vectors in BlockKernel.h, the others (core/base/Platform.h).

namespace vellomar {

// The kinds of the 64 bytes of a block, a bit each, the first byte in the lowest bit.
struct ByteMasks
{
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
    std::uint64_t continuation = 0; // 10xxxxxx: no character starts here
    std::uint64_t fourByteLead = 0; // 11110xxx: a character of two UTF-16 units starts here
    std::uint64_t content = 0;      // above U+0020: not blank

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
        m.content |= isContentByte(b) ? bit : 0;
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

// The block code of each kind of processor, for the cutter's template.
struct PortableKernel
{
    static ByteMasks classify(const unsigned char *s) { return classifyBytesPortable(s); }
    static std::uint64_t nthSetBit(std::uint64_t bits, int n) { return nthSetBitPortable(bits, n); }
};

} // namespace vellomar
