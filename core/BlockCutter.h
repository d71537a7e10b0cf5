#pragma once

#include "core/ByteMasks.h"
#include "core/Error.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vellomar {

// The message for a width below zero. Zero keeps the arithmetic's own message.
inline QString negativeWidthMessage()
{
    return QStringLiteral("分行字符数必须大于0");
}
inline QString divisionByZeroMessage()
{
    return QStringLiteral("Division by zero");
}

// Re-divides one text of valid UTF-8, handed over in any number of stretches of
// whole characters, in one pass: its line breaks go (CR LF, a lone CR and a lone LF
// each end a line) and the rest is cut into pieces of `width` UTF-16 code units,
// each followed by CR LF. A piece never parts a character outside the Basic
// Multilingual Plane (two UTF-16 units): it ends before it, unless it would then be
// empty, in which case it holds it.
//
// The text goes 64 bytes at a time, as bit masks of its bytes' kinds (ByteMasks.h):
// where no character outside the Basic Multilingual Plane is in the block, the cuts
// are every `width`-th character start, found in the mask, and the block is copied
// in runs between the cuts and the breaks.
//
// The output goes to `out`, which has
//   char *reserve(qsizetype n)   room for n bytes at the returned pointer
//   void advance(char *end)      the bytes up to `end` are written
// A text that is empty or holds only bytes up to U+0020 gives no pieces. That is
// only known at the end, so output may reach `out` before; finish() then returns
// false and `out` must drop all it received. A width of zero or less is an error as
// soon as the text proves non-blank, before anything reaches `out`.
class BlockCutter
{
public:
    explicit BlockCutter(int width)
        : m_width(width)
    {
    }

    template <typename Out>
    void feed(const char *p, const char *end, Out &out)
    {
        const auto *s = reinterpret_cast<const unsigned char *>(p);
        const auto *e = reinterpret_cast<const unsigned char *>(end);
        for (; e - s >= 64; s += 64)
            block(s, 64, out);
        if (s != e) {
            // The last bytes are copied out, so that a whole block can be read;
            // the bits past them are masked off.
            unsigned char tail[2 * 64] = {};
            std::memcpy(tail, s, size_t(e - s));
            block(tail, int(e - s), out);
        }
    }

    // Ends the text: completes the last piece. Returns false when the text was
    // blank, in which case `out` must drop all it was given.
    template <typename Out>
    bool finish(Out &out)
    {
        if (m_filled > 0 && m_width > 0) {
            char *o = out.reserve(2);
            o[0] = '\r';
            o[1] = '\n';
            out.advance(o + 2);
            ++m_pieces;
            m_filled = 0;
        }
        return m_nonBlank;
    }

    // Pieces handed to `out` so far (all of them once finish() has run).
    std::int64_t pieceCount() const { return m_nonBlank ? m_pieces : 0; }
    // The lines of the text: the breaks, and a last line without one.
    std::int64_t recordCount() const { return m_breaks + (m_lineOpen ? 1 : 0); }

private:
    template <typename Out>
    void block(const unsigned char *s, int size, Out &out)
    {
        const std::uint64_t inside = size == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << size) - 1;
        const ByteMasks m = classifyBytes(s);
        const std::uint64_t cr = m.cr & inside;
        const std::uint64_t lf = m.lf & inside;
        const std::uint64_t breaks = cr | lf;
        // An LF right after a CR, in this block or at the end of the last, ends no line.
        m_breaks += std::popcount(cr) + std::popcount(lf & ~((cr << 1) | (m_afterCr ? 1 : 0)));
        m_afterCr = (cr >> (size - 1)) & 1;
        m_lineOpen = !((breaks >> (size - 1)) & 1);

        if (!m_nonBlank && (m.above20 & inside) != 0) {
            m_nonBlank = true;
            if (m_width == 0)
                throw Error(divisionByZeroMessage());
            if (m_width < 0)
                throw Error(negativeWidthMessage());
        }
        if (m_width <= 0)
            return; // a blank text so far: nothing to cut

        const std::uint64_t starts = ~m.continuation & ~breaks & inside; // one a character
        const std::uint64_t pairs = m.fourByteLead & inside;             // characters of two units
        const std::uint64_t cuts = pairs == 0 ? cutsInBlock(starts) : cutsOneByOne(starts, pairs);
        copyOut(s, size, cuts, breaks, out);
    }

    // Where pieces end in a block of characters of one unit each: before every
    // `width`-th character start, counted on from the piece under way.
    std::uint64_t cutsInBlock(std::uint64_t starts)
    {
        const std::int64_t count = std::popcount(starts);
        // The start that begins a new piece; a piece over full (a pair in a piece
        // of one unit) ends before the first.
        std::int64_t next = std::max<std::int64_t>(m_width - m_filled, 0);
        if (next >= count) {
            m_filled += count;
            return 0;
        }
        std::uint64_t cuts = 0;
        std::int64_t skipped = 0; // starts dropped from `starts` so far
        for (; next < count; next += m_width) {
            const std::uint64_t at = nthSetBit(starts, int(next - skipped));
            cuts |= at;
            // Drop the starts below the cut, so the next search begins there.
            skipped += std::popcount(starts & (at - 1));
            starts &= ~(at - 1);
            ++m_pieces;
        }
        m_filled = count - (next - m_width);
        return cuts;
    }

    // The same, one character at a time, where some weigh two units.
    std::uint64_t cutsOneByOne(std::uint64_t starts, std::uint64_t pairs)
    {
        std::uint64_t cuts = 0;
        for (; starts != 0; starts &= starts - 1) {
            const std::uint64_t at = starts & (~starts + 1);
            const int units = (pairs & at) != 0 ? 2 : 1;
            if (m_filled >= m_width || (units == 2 && m_filled > 0 && m_filled + 2 > m_width)) {
                cuts |= at;
                ++m_pieces;
                m_filled = 0;
            }
            m_filled += units;
        }
        return cuts;
    }

    // Copies the block to `out` without its breaks, with CR LF before each cut.
    template <typename Out>
    static void copyOut(const unsigned char *s, int size, std::uint64_t cuts, std::uint64_t breaks, Out &out)
    {
        // At most the block and a line end for each cut; runs are copied 64 bytes
        // at a time, past what they need, so there is room for that too.
        char *o = out.reserve(64 + 2 * 64 + 64);
        std::uint64_t events = cuts | breaks;
        if (events == 0) {
            std::memcpy(o, s, 64);
            out.advance(o + size);
            return;
        }
        // Runs are read 64 bytes at a time too: from a copy, with room behind it.
        unsigned char block[2 * 64];
        std::memcpy(block, s, 64);
        s = block;
        int from = 0;
        while (events != 0) {
            const int at = std::countr_zero(events);
            std::memcpy(o, s + from, 64);
            o += at - from;
            const std::uint64_t bit = std::uint64_t(1) << at;
            if ((cuts & bit) != 0) {
                o[0] = '\r';
                o[1] = '\n';
                o += 2;
                from = at;
            } else {
                from = at + 1; // a break: left out
            }
            events &= events - 1;
        }
        std::memcpy(o, s + from, 64);
        out.advance(o + (size - from));
    }

    // The lowest set bit of `bits` after `n` others, alone.
    static std::uint64_t nthSetBit(std::uint64_t bits, int n)
    {
        for (; n > 0; --n)
            bits &= bits - 1;
        return bits & (~bits + 1);
    }

    std::int64_t m_width;
    std::int64_t m_filled = 0; // units in the piece under way; a full one waits for the next character to end
    std::int64_t m_pieces = 0;
    std::int64_t m_breaks = 0;
    bool m_lineOpen = false;
    bool m_afterCr = false;
    bool m_nonBlank = false;
};

} // namespace vellomar
