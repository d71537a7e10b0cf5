#pragma once

#include "core/base/Utf8Bytes.h"
#include "core/cut/CutOutput.h"
#include "core/cut/CutRule.h"
#include "core/cut/LineScanner.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace vellomar {

// Cuts one text of valid UTF-8 by a rule other than the default one (CutRule):
// its line breaks go, and the rest is cut into pieces each followed by CR LF, where
// a piece holds as many characters, grapheme clusters or columns as `width` allows.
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
    MeasuredCutter(const MeasuredCutter &) = delete;
    MeasuredCutter &operator=(const MeasuredCutter &) = delete;

    template <CutOutput Out>
    void feed(const char *p, const char *end, Out &out)
    {
        const bool wasBlank = !m_nonBlank;
        // In slices that stay in the processor's cache with what they give.
        constexpr qsizetype SliceSize = 1 << 16;
        while (p != end) {
            const char *sliceEnd = wholeCharacterSliceEnd(p, end, SliceSize);
            take(p, sliceEnd);
            drain(out);
            p = sliceEnd;
        }
        if (wasBlank && m_nonBlank)
            out.textIsNotBlank();
    }

    template <CutOutput Out>
    bool finish(Out &out)
    {
        end();
        drain(out);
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
        bool hasOther = false;        // something but opening marks
        bool inOpeningRun = false;    // it ends in opening marks
        bool openingRunMoves = false; // something else comes before them
        qsizetype openingRun = 0;     // where they start in m_text
        std::int64_t openingWeight = 0;
    };

    // Where the grapheme scan stands in m_text.
    struct Scan
    {
        qsizetype placed = 0;  // the text before it is placed in pieces
        qsizetype scanned = 0; // the text before it is classified
        bool lastStandsAlone = true;
        unsigned char lastInfo = 0; // of the last character classified
        bool pendingIsOne = false;  // the text from `placed` on is that one character
    };

    void take(const char *p, const char *end);
    void end();
    void cutText(bool last);
    void cutCodePoints();
    void cutGraphemes(bool last);
    void placeSegment(Piece &piece, qsizetype from, qsizetype to);
    void place(Piece &piece, qsizetype at, std::int64_t weight, unsigned char info);
    void placePlain(std::int64_t &filled, bool &open, qsizetype at, std::int64_t weight);
    void placeOpeningMark(Piece &piece, qsizetype at, std::int64_t weight);
    void cut(Piece &piece, qsizetype at);
    void makeOutputRoom();
    void writeUpTo(qsizetype to);
    void endPiece();
    void keepUnplaced();

    template <CutOutput Out>
    void drain(Out &out)
    {
        constexpr qsizetype Room = 1 << 14;
        for (const char *p = m_output.get(); p != m_outputEnd;) {
            const qsizetype n = std::min<qsizetype>(Room, m_outputEnd - p);
            char *o = out.reserve(n);
            std::copy_n(p, n, o);
            out.advance(o + n);
            p += n;
        }
        m_outputEnd = m_output.get();
    }

    const std::int64_t m_width;
    const CutRule m_rule;
    const unsigned char *const m_info; // the BMP properties; null when no rule looks at them
    const unsigned char m_marks;       // the punctuation a cut looks at: all or none
    std::unique_ptr<Segmenter> m_segmenter;
    LineScanner m_lines;
    bool m_nonBlank = false;

    // The text with its line breaks gone, from the first byte that a cut may still
    // move or that is not yet placed in a piece.
    std::string m_text;
    // What goes to `out` next, with room for all that the text in m_text can give.
    std::unique_ptr<char[]> m_output;
    qsizetype m_outputRoom = 0;
    char *m_outputEnd = nullptr;
    qsizetype m_written = 0; // m_text before it is in m_output
    Scan m_scan;
    Piece m_piece;
    std::int64_t m_pieces = 0;
};

} // namespace vellomar
