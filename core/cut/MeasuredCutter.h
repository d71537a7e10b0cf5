#pragma once

#include "core/base/Buffers.h"
#include "core/base/Platform.h"
#include "core/base/Utf8Bytes.h"
#include "core/cut/CutKernels.h"
#include "core/cut/CutOutput.h"
#include "core/cut/CutRule.h"
#include "core/cut/LineScanner.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace vellomar {

// Cuts one text of valid UTF-8 by any rule (CutRule); the pipeline takes it for the
// rules that look at more than a character's length. The text's line breaks go, and
// the rest is cut into pieces each followed by CR LF, where a piece holds as many
// characters, grapheme clusters or columns as `width` allows.
// A unit that does not fit starts the next piece, unless the piece would then be
// empty, in which case it holds it alone; so a wide character in columns is never
// split, and a piece may end a column short.
//
// With the punctuation rule, a closing mark that would start a piece ends the piece
// before instead, with any closing marks right after it (that piece grows past
// `width`), and a run of opening marks at a piece's end moves to the next piece,
// unless the piece holds nothing else.
//
// It takes the text in any number of stretches of whole characters and keeps in
// memory only what a cut may still move: a grapheme cluster under way and a run of
// opening marks, each up to 64 KiB (real text has neither so long; past that, a
// cluster is cut and a run stays). Blank texts and widths of zero or less are
// treated as BlockCutter treats them, and `out` is used the same way.
class MeasuredCutter
{
public:
    MeasuredCutter(int width, const CutRule &rule);
    ~MeasuredCutter();
    // Whether this build has it: it needs ICU, which a build may go without
    // (MeasuredCutterWithoutIcu.cpp); there, making one throws.
    static bool available();
    MeasuredCutter(const MeasuredCutter &) = delete;
    MeasuredCutter &operator=(const MeasuredCutter &) = delete;

    template <CutOutput Out>
    void feed(const char *p, const char *end, Out &out)
    {
        const bool wasBlank = !m_nonBlank;
        // In slices that stay in the processor's cache with what they give.
        constexpr std::ptrdiff_t SliceSize = 1 << 16;
        while (p != end) {
            const char *sliceEnd = wholeCharacterSliceEnd(p, end, SliceSize);
            handOver(out, take(p, sliceEnd));
            p = sliceEnd;
        }
        if (wasBlank && m_nonBlank)
            out.textIsNotBlank();
    }

    // Ends a paragraph: its last piece, with any opening marks at its end; the next
    // text starts a new piece, which a closing mark may start.
    template <CutOutput Out>
    void endParagraph(Out &out)
    {
        handOver(out, end());
    }

    // An empty line between two paragraphs.
    template <CutOutput Out>
    void emptyLine(Out &out)
    {
        assert(m_text.empty() && m_pieceEndCount == 0);
        char *o = out.reserve(2);
        o[0] = '\r';
        o[1] = '\n';
        out.advance(o + 2);
        ++m_pieces;
    }

    template <CutOutput Out>
    bool finish(Out &out)
    {
        endParagraph(out);
        return m_nonBlank;
    }

    std::int64_t pieceCount() const { return m_nonBlank ? m_pieces : 0; }
    std::int64_t recordCount() const { return m_lines.recordCount(); }

private:
    struct Segmenter;

    // The piece under way. The cutting loops work on a copy of it, which the
    // compiler can keep in registers.
    struct Piece
    {
        std::int64_t filled = 0;
        bool open = false;
        bool hasOther = false;         // something but opening marks
        bool inOpeningRun = false;     // it ends in opening marks
        bool openingRunMoves = false;  // something else comes before them
        std::ptrdiff_t openingRun = 0; // where they start in m_text
        std::int64_t openingWeight = 0;
    };

    // Where the grapheme scan stands in m_text.
    struct Scan
    {
        std::ptrdiff_t placed = 0;  // the text before it is placed in pieces
        std::ptrdiff_t scanned = 0; // the text before it is classified
        bool lastStandsAlone = true;
        unsigned char lastInfo = 0; // of the last character classified
        bool pendingIsOne = false;  // the text from `placed` on is that one character
    };

    std::ptrdiff_t take(const char *p, const char *end);
    std::ptrdiff_t end();
    void cutText(bool last);
    void placeSegment(Piece &piece, std::ptrdiff_t from, std::ptrdiff_t to);
    void place(Piece &piece, std::ptrdiff_t at, std::int64_t weight, unsigned char info);
    void placePlain(std::int64_t &filled, bool &open, std::ptrdiff_t at, std::int64_t weight);
    bool placeAlone(std::int64_t &filled, bool &open, std::ptrdiff_t &placed, unsigned char &lastInfo,
                    std::ptrdiff_t at, unsigned char info);
    void placeRun(std::int64_t &filled, std::ptrdiff_t from, std::ptrdiff_t to);
    void placeOpeningMark(Piece &piece, std::ptrdiff_t at, std::int64_t weight);
    void cut(Piece &piece, std::ptrdiff_t at);
    void endPieceAt(std::ptrdiff_t at);
    void makePieceEndRoom();
    unsigned char ruleInfoOf(unsigned char info, char32_t c) const;
    unsigned char ruleInfo(char32_t c) const;

    // Hands the first `settled` bytes of m_text to `out`, a line end after each
    // piece that ends among them, and drops them from m_text.
    template <CutOutput Out>
    void handOver(Out &out, std::ptrdiff_t settled)
    {
        constexpr std::ptrdiff_t Room = CutterMaxReserve;
        assert(m_pieceEndCount == 0 || m_pieceEnds.get()[m_pieceEndCount - 1] <= settled);
        const char *text = m_text.data();
        const auto textSize = std::ptrdiff_t(m_text.size());
        std::ptrdiff_t remaining = settled + 2 * m_pieceEndCount;
        std::ptrdiff_t from = 0;
        std::ptrdiff_t next = 0;
        bool lineEndDue = false; // a piece ended where the last chunk filled up
        while (remaining > 0) {
            const std::ptrdiff_t size = std::min(Room, remaining);
            char *o = out.reserve(size);
            char *const chunkEnd = o + size;
            while (o != chunkEnd) {
                // Most pieces are short: they go in one copy of 32 bytes, which the
                // compiler makes a move or two of, and which may run past the piece
                // within the chunk and the text.
                if (!lineEndDue && next < m_pieceEndCount) {
                    const std::ptrdiff_t n = m_pieceEnds.get()[next] - from;
                    if (n <= 32 && chunkEnd - o >= 34 && textSize - from >= 32) {
                        std::memcpy(o, text + from, 32);
                        o[n] = '\r';
                        o[n + 1] = '\n';
                        o += n + 2;
                        from += n;
                        ++next;
                        continue;
                    }
                }
                if (lineEndDue) {
                    if (chunkEnd - o < 2)
                        break;
                    *o++ = '\r';
                    *o++ = '\n';
                    lineEndDue = false;
                    continue;
                }
                const std::ptrdiff_t to = next < m_pieceEndCount ? m_pieceEnds.get()[next] : settled;
                const std::ptrdiff_t n = std::min<std::ptrdiff_t>(to - from, chunkEnd - o);
                std::memcpy(o, text + from, size_t(n));
                o += n;
                from += n;
                if (from == to && next < m_pieceEndCount) {
                    ++next;
                    lineEndDue = true;
                }
            }
            out.advance(o);
            remaining -= o - (chunkEnd - size);
        }
        m_pieces += m_pieceEndCount;
        m_pieceEndCount = 0;
        m_text.erase(0, size_t(settled));
    }

    const std::int64_t m_width;
    const CutRule m_rule;
    const unsigned char m_marks; // the punctuation a cut looks at: all or none
    // What the rule sees of each character of the Basic Multilingual Plane: its
    // weight (WeightMask), StandsAlone, and the marks it looks at.
    std::unique_ptr<unsigned char[]> m_ruleInfo = makeForOverwrite<unsigned char[]>(0x10000);
    // Of every CJK Unified Ideograph, of one or two columns; 0 when they differ.
    unsigned char m_ideographInfo = 0;
    std::int64_t m_ideographsPerPiece = 1;
    bool m_vector = cutKernels().vectorSearch;
    std::unique_ptr<Segmenter> m_segmenter;
    LineScanner m_lines;
    bool m_nonBlank = false;

    // The text with its line breaks gone, from the first byte not yet handed over.
    std::string m_text;
    // In m_text, of the pieces not yet handed over, with room for one at each byte.
    std::unique_ptr<std::ptrdiff_t[]> m_pieceEnds;
    std::ptrdiff_t m_pieceEndRoom = 0;
    std::ptrdiff_t m_pieceEndCount = 0;
    Scan m_scan;
    Piece m_piece;
    std::int64_t m_pieces = 0;
};

} // namespace vellomar
