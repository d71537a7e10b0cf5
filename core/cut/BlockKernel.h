#pragma once

// The cutter's work on blocks, built once for each tier of processor: included by
// CutKernels.cpp and BlockCutterAvx2.cpp only.

#include "core/base/Platform.h"
#include "core/cut/ByteMasks.h"
#include "core/cut/CutRule.h"
#include "core/cut/CutState.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(VELLOMAR_VECTORS)
#include "core/base/VectorOps.h"
#endif

namespace vellomar::detail {

namespace {

#if defined(VELLOMAR_VECTORS)
// The block code with this file's vectors: SSE2 or SIMD128, or AVX2 with BMI2.
struct VectorKernel
{
    static ByteMasks classify(const unsigned char *s)
    {
        ByteMasks m;
        m.cr = bitsOf64(s, [](Vector x) { return equal(x, splat('\r')); });
        m.lf = bitsOf64(s, [](Vector x) { return equal(x, splat('\n')); });
        m.continuation = bitsOf64(s, [](Vector x) { return equal(both(x, splat(0xC0)), splat(0x80)); });
        m.fourByteLead = fourByteLeads(s);
        m.content = ~bitsOf64(s, [](Vector x) { return atMost(x, splat(BlankAtMost)); });
        return m;
    }
    static std::uint64_t fourByteLeads(const unsigned char *s)
    {
        return bitsOf64(s, [](Vector x) { return atLeast(x, splat(0xF0)); });
    }
    static std::uint64_t nthSetBit(std::uint64_t bits, int n)
    {
#ifdef __BMI2__
        return _pdep_u64(std::uint64_t(1) << n, bits);
#else
        return nthSetBitPortable(bits, n);
#endif
    }
};
#endif

// Works on copies of the cut's state and the output pointer, held in a local: the
// output is written through a char pointer, which could otherwise be taken to alias
// them, and they would be loaded again after every byte written.
template <typename Kernel>
struct BlockWork
{
    CutState state;
    char *out;

    void block(const unsigned char *s, int size)
    {
        const std::uint64_t inside = size == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << size) - 1;
        const ByteMasks m = Kernel::classify(s);
        const std::uint64_t cr = m.cr & inside;
        const std::uint64_t lf = m.lf & inside;
        const std::uint64_t breaks = cr | lf;
        if (breaks != 0) {
            // An LF right after a CR, in this block or at the end of the last, ends no line.
            state.breaks += std::popcount(cr) + std::popcount(lf & ~((cr << 1) | (state.afterCr ? 1 : 0)));
        }
        state.afterCr = ((cr >> (size - 1)) & 1) != 0;
        state.lineOpen = ((breaks >> (size - 1)) & 1) == 0;

        if (!state.nonBlank && (m.content & inside) != 0) {
            state.nonBlank = true;
            checkWidthForContent(state.width);
        }
        if (state.width <= 0)
            return; // a blank text so far: nothing to cut

        const std::uint64_t starts = ~m.continuation & ~breaks & inside;               // one a character
        const std::uint64_t pairs = state.pairsWeighTwo ? m.fourByteLead & inside : 0; // characters of two units
        if (((m.continuation | pairs) & inside) == 0) {
            asciiBlock(s, size, breaks); // a lead at its end, whose character goes on in the next, counts one
            return;
        }
        std::uint64_t lineEnds = 0;
        const std::uint64_t cuts = state.breaksEndPieces && breaks != 0 ? cutsByLine(starts, pairs, breaks, lineEnds)
            : pairs == 0                                                ? cutsInBlock(starts)
                                                                        : cutsOneByOne(starts, pairs);
        copyOut(s, size, cuts, breaks, lineEnds);
    }

    // With breaks that end pieces: the cuts of each stretch between two breaks, the
    // count starting afresh after each; `lineEnds` gets the breaks that end a piece
    // (not those of an empty one, as the LF of a CR LF).
    std::uint64_t cutsByLine(std::uint64_t starts, std::uint64_t pairs, std::uint64_t breaks, std::uint64_t &lineEnds)
    {
        std::uint64_t cuts = 0;
        std::uint64_t done = 0; // the bits of the stretches before
        for (;;) {
            const std::uint64_t brk = breaks & (~breaks + 1); // the next break, or none
            const std::uint64_t stretch = (brk != 0 ? brk - 1 : ~std::uint64_t(0)) & ~done;
            cuts |= (pairs & stretch) == 0 ? cutsInBlock(starts & stretch)
                                           : cutsOneByOne(starts & stretch, pairs & stretch);
            if (brk == 0)
                return cuts;
            if (state.filled > 0) {
                lineEnds |= brk;
                ++state.pieces;
                state.filled = 0;
            }
            done |= brk | (brk - 1);
            breaks &= breaks - 1;
        }
    }

    // A block of characters that start in it, of one unit each, as plain ASCII text
    // has them: the cuts are every `width` bytes of the stretches between the breaks.
    void asciiBlock(const unsigned char *s, int size, std::uint64_t breaks)
    {
        unsigned char block[2 * 64]; // runs are read past their end
        std::memcpy(block, s, 64);
        // In locals: the output is written through a char pointer, which could
        // otherwise be taken to alias the state, loaded again after every write.
        const std::int64_t width = state.width;
        std::int64_t pieces = state.pieces;
        std::int64_t toGo = std::max<std::int64_t>(width - state.filled, 0);
        char *o = out;
        int from = 0;
        for (;;) {
            const int to = breaks == 0 ? size : std::countr_zero(breaks);
            for (; from + toGo < to; toGo = width) {
                const int at = from + int(toGo);
                copyRun(o, block + from, at - from);
                o += at - from;
                o[0] = '\r';
                o[1] = '\n';
                o += 2;
                from = at;
                ++pieces;
            }
            copyRun(o, block + from, to - from);
            o += to - from;
            toGo -= to - from;
            if (breaks == 0)
                break;
            if (state.breaksEndPieces && toGo < width) { // it ends the piece under way
                o[0] = '\r';
                o[1] = '\n';
                o += 2;
                ++pieces;
                toGo = width;
            }
            from = to + 1; // the break is left out
            breaks &= breaks - 1;
        }
        out = o;
        state.pieces = pieces;
        state.filled = width - toGo;
    }

    // Where pieces end in a block of characters of one unit each: before every
    // `width`-th character start, counted on from the piece under way.
    std::uint64_t cutsInBlock(std::uint64_t starts)
    {
        const std::int64_t count = std::popcount(starts);
        // The start that begins a new piece; a piece over full (a pair in a piece
        // of one unit) ends before the first.
        std::int64_t next = std::max<std::int64_t>(state.width - state.filled, 0);
        if (next >= count) {
            state.filled += count;
            return 0;
        }
        std::uint64_t cuts = 0;
        std::int64_t skipped = 0; // starts dropped from `starts` so far
        for (; next < count; next += state.width) {
            const std::uint64_t at = Kernel::nthSetBit(starts, int(next - skipped));
            cuts |= at;
            // Drop the starts below the cut, so the next search begins there.
            skipped += std::popcount(starts & (at - 1));
            starts &= ~(at - 1);
            ++state.pieces;
        }
        state.filled = count - (next - state.width);
        return cuts;
    }

    // The same, one character at a time, where some weigh two units.
    std::uint64_t cutsOneByOne(std::uint64_t starts, std::uint64_t pairs)
    {
        std::uint64_t cuts = 0;
        for (; starts != 0; starts &= starts - 1) {
            const std::uint64_t at = starts & (~starts + 1);
            const int units = (pairs & at) != 0 ? 2 : 1;
            if (state.filled >= state.width || (units == 2 && state.filled > 0 && state.filled + 2 > state.width)) {
                cuts |= at;
                ++state.pieces;
                state.filled = 0;
            }
            state.filled += units;
        }
        return cuts;
    }

    // Copies the block to `out` without its breaks, with CR LF before each cut and in
    // place of each break of `lineEnds`.
    void copyOut(const unsigned char *s, int size, std::uint64_t cuts, std::uint64_t breaks, std::uint64_t lineEnds)
    {
        // At most the block and a line end for each cut, and runs are copied past
        // their end: room for all that.
        char *o = out;
        std::uint64_t events = cuts | breaks;
        if (events == 0) {
            std::memcpy(o, s, 64);
            out = o + size;
            return;
        }
        // A copy of the block, so that runs can be read past its end too.
        unsigned char block[2 * 64];
        std::memcpy(block, s, 64);
        int from = 0;
        for (; events != 0; events &= events - 1) {
            const int at = std::countr_zero(events);
            copyRun(o, block + from, at - from);
            o += at - from;
            if ((cuts >> at) & 1) {
                o[0] = '\r';
                o[1] = '\n';
                o += 2;
                from = at;
            } else {
                if ((lineEnds >> at) & 1) {
                    o[0] = '\r';
                    o[1] = '\n';
                    o += 2;
                }
                from = at + 1; // a break: left out
            }
        }
        copyRun(o, block + from, size - from);
        out = o + (size - from);
    }

    // Runs are short, the bytes between two cuts: 32 bytes go in any case, in copies
    // of fixed size that the compiler makes a few moves of.
    static void copyRun(char *o, const unsigned char *s, int size)
    {
        std::memcpy(o, s, 16);
        if (size > 16) {
            std::memcpy(o + 16, s + 16, 16);
            if (size > 32)
                std::memcpy(o + 32, s + 32, 32);
        }
    }
};

// The counts of the 64-byte blocks by the kernel's masks, the last bytes one by one.
template <typename Kernel>
ByteKindCounts countByteKinds(const char *p, const char *end)
{
    ByteKindCounts counts;
    for (; end - p >= 64; p += 64) {
        const ByteMasks m = Kernel::classify(reinterpret_cast<const unsigned char *>(p));
        counts.lineEnds += std::popcount(m.cr | m.lf);
        counts.continuations += std::popcount(m.continuation);
        counts.fourByteLeads += std::popcount(m.fourByteLead);
    }
    for (; p != end; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        counts.lineEnds += byte == '\r' || byte == '\n' ? 1 : 0;
        counts.continuations += (byte & 0xC0) == 0x80 ? 1 : 0;
        counts.fourByteLeads += byte >= 0xF0 ? 1 : 0;
    }
    return counts;
}

template <typename Kernel>
void cutBlocks(CutState &state, const char *&from, const char *end, bool last, char *&out, const char *outEnd)
{
    BlockWork<Kernel> work{state, out};
    const auto *s = reinterpret_cast<const unsigned char *>(from);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    for (; e - s >= 64 && outEnd - work.out >= CutRoom; s += 64)
        work.block(s, 64);
    if (s != e && e - s < 64 && last && outEnd - work.out >= CutRoom) {
        // The last bytes are copied out, so that a whole block can be read; the
        // bits past them are masked off.
        unsigned char tail[2 * 64] = {};
        std::memcpy(tail, s, size_t(e - s));
        work.block(tail, int(e - s));
        s = e;
    }
    from = reinterpret_cast<const char *>(s);
    out = work.out;
    state = work.state;
}

} // namespace

} // namespace vellomar::detail
