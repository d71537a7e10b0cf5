#pragma once

#include "core/cut/CutKernels.h"
#include "core/cut/CutOutput.h"
#include "core/cut/CutRule.h"
#include "core/cut/CutState.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace vellomar {

// Cuts one text of valid UTF-8, handed over in any number of stretches of whole
// characters, in one pass, by the default rule: its line breaks go (CR LF, a lone CR and a lone LF
// each end a line) and the rest is cut into pieces of `width` UTF-16 code units,
// each followed by CR LF. A piece never parts a character outside the Basic
// Multilingual Plane (two UTF-16 units): it ends before it, unless it would then be
// empty, in which case it holds it. Counting code points instead, every character
// weighs one.
//
// The text goes 64 bytes at a time, as bit masks of its bytes' kinds (ByteMasks.h):
// where no character outside the Basic Multilingual Plane is in a block, the cuts
// are every `width`-th character start, found in the mask, and the block is copied
// in runs between the cuts and the breaks.
//
// The output goes to a CutOutput. A blank text (CutRule.h) gives no pieces: finish()
// then returns false and `out` must drop all it received; `out` is told as soon as
// the text proves not blank. A width of zero or less is an error as soon as the
// text proves not blank, before anything reaches `out`.
class BlockCutter
{
public:
    // `count` is Units or Chars.
    explicit BlockCutter(int width, CountBy count = CountBy::Units)
        : m_state{.width = width, .pairsWeighTwo = count == CountBy::Units}
        , m_kernel(cutKernels().cutBlocks)
    {
        assert(cuts(CutRule{count}));
    }

    // Whether the block cutter cuts by `rule`: by UTF-16 units or code points,
    // without the punctuation rule.
    static bool cuts(const CutRule &rule)
    {
        return !rule.punctuation && (rule.count == CountBy::Units || rule.count == CountBy::Chars);
    }

    template <CutOutput Out>
    void feed(const char *p, const char *end, Out &out)
    {
        constexpr std::ptrdiff_t Room = 64 * CutRoom;
        static_assert(Room <= CutterMaxReserve);
        while (p != end) {
            const bool wasBlank = !m_state.nonBlank;
            char *o = out.reserve(Room);
            m_kernel(m_state, p, end, true, o, o + Room);
            out.advance(o);
            if (wasBlank && m_state.nonBlank)
                out.textIsNotBlank();
        }
    }

    // Makes each line break end the piece under way, as a paragraph's end does.
    void setBreaksEndPieces(bool on) { m_state.breaksEndPieces = on; }

    // Ends a paragraph: completes its last piece; the next text starts a new one.
    template <CutOutput Out>
    void endParagraph(Out &out)
    {
        if (m_state.filled > 0 && m_state.width > 0) {
            writeLineEnd(out);
            m_state.filled = 0;
        }
    }

    // An empty line between two paragraphs.
    template <CutOutput Out>
    void emptyLine(Out &out)
    {
        assert(m_state.filled == 0);
        writeLineEnd(out);
    }

    // Ends the text: completes the last piece. Returns false when the text was
    // blank, in which case `out` must drop all it was given.
    template <CutOutput Out>
    bool finish(Out &out)
    {
        endParagraph(out);
        return m_state.nonBlank;
    }

    // Pieces handed to `out` so far (all of them once finish() has run).
    std::int64_t pieceCount() const { return m_state.nonBlank ? m_state.pieces : 0; }
    // The lines of the text: the breaks, and a last line without one.
    std::int64_t recordCount() const { return m_state.breaks + (m_state.lineOpen ? 1 : 0); }

private:
    template <CutOutput Out>
    void writeLineEnd(Out &out)
    {
        char *o = out.reserve(2);
        o[0] = '\r';
        o[1] = '\n';
        out.advance(o + 2);
        ++m_state.pieces;
    }

    CutState m_state;
    CutKernel m_kernel;
};

} // namespace vellomar
