#pragma once

// The line start scan of one processor tier (LineStartScan in CutState.h), written
// once; each file that includes this compiles it at its own vector width.

#include "core/base/Platform.h"
#include "core/cut/CutRule.h"
#include "core/cut/CutState.h"

#if defined(VELLOMAR_VECTORS)
#include "core/base/VectorOps.h"

#include <bit>
#include <cstdint>

namespace vellomar::detail {

namespace {

// Of 64 bytes, a bit for each: line breaks (CR, LF), CRs, and the bytes that a line
// starting with them is looked at for: up to U+0020, and E3, the lead of U+3000.
struct LineMasks
{
    std::uint64_t breaks = 0;
    std::uint64_t cr = 0;
    std::uint64_t looked = 0;
};

inline LineMasks lineMasksOf64(const unsigned char *s)
{
    LineMasks m;
    for (int i = 0; i < 64; i += Lanes) {
        const Vector x = load(s + i);
        const Vector cr = equal(x, splat('\r'));
        m.breaks |= bits(either(cr, equal(x, splat('\n')))) << i;
        m.cr |= bits(cr) << i;
        m.looked |= bits(either(atMost(x, splat(BlankAtMost)), equal(x, splat(0xE3)))) << i;
    }
    return m;
}

// A line starts after each break but the LF of a CR LF.
inline LineStart scanLineStarts(const char *p, const char *end, LookAt look, std::int64_t &breaks)
{
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    std::uint64_t afterBreak = 0; // of the byte before the block
    std::uint64_t afterCr = 0;
    while (e - s >= 64) {
        const LineMasks m = lineMasksOf64(s);
        const std::uint64_t lfOfCrLf = ((m.cr << 1) | afterCr) & m.breaks & ~m.cr;
        const std::uint64_t counted = m.breaks & ~lfOfCrLf;
        const std::uint64_t starts = ((m.breaks << 1) | afterBreak) & ~lfOfCrLf;
        const std::uint64_t looked = look == LookAt::NoLine ? 0 : starts & m.looked;
        if (looked != 0) {
            const int at = std::countr_zero(looked);
            breaks += std::popcount(counted & ((std::uint64_t(1) << at) - 1));
            return {reinterpret_cast<const char *>(s + at), true};
        }
        breaks += std::popcount(counted);
        afterBreak = m.breaks >> 63;
        afterCr = m.cr >> 63;
        s += 64;
    }
    const auto *stop = reinterpret_cast<const char *>(s);
    // A break that ends the last block is handed back: what follows it is looked at
    // with the rest.
    if (afterBreak != 0) {
        --breaks;
        --stop;
        if (*stop == '\n' && stop[-1] == '\r')
            --stop;
    }
    return {stop, false};
}

} // namespace

} // namespace vellomar::detail
#endif
