#include "core/cut/MeasuredCutter.h"

#include "core/base/Messages.h"
#include "core/cut/CharacterInfo.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstring>

namespace vellomar {

using namespace detail;

namespace {

// Longer stretches without a sure grapheme boundary, and runs of opening marks, are
// not kept whole: real text has neither, and memory stays bounded.
constexpr qsizetype MaxSegment = 1 << 16;
constexpr qsizetype MaxOpeningRun = 1 << 16;

void checkIcu(UErrorCode status)
{
    if (U_FAILURE(status))
        throw Error(messages::graphemeRulesFailed(u_errorName(status)));
}

} // namespace

// Grapheme clusters by ICU's rules.
struct MeasuredCutter::Segmenter
{
    UBreakIterator *clusters = nullptr;

    Segmenter()
    {
        UErrorCode status = U_ZERO_ERROR;
        clusters = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        checkIcu(status);
    }
    ~Segmenter() { ubrk_close(clusters); }
    Segmenter(const Segmenter &) = delete;
    Segmenter &operator=(const Segmenter &) = delete;

    // Calls onCluster(from, to) with the byte offsets of each cluster of [s, s + n).
    template <typename OnCluster>
    void split(const char *s, qsizetype n, OnCluster &&onCluster)
    {
        UErrorCode status = U_ZERO_ERROR;
        UText text = UTEXT_INITIALIZER;
        utext_openUTF8(&text, s, n, &status);
        ubrk_setUText(clusters, &text, &status);
        checkIcu(status);
        for (std::int32_t from = ubrk_first(clusters), to = 0; (to = ubrk_next(clusters)) != UBRK_DONE; from = to)
            onCluster(from, to);
        utext_close(&text);
    }
};

MeasuredCutter::MeasuredCutter(int width, const CutRule &rule)
    : m_width(width)
    , m_rule(rule)
    // Counting characters needs no table unless the punctuation rule looks at them.
    , m_info(rule.count == CountBy::Chars && !rule.punctuation ? nullptr : bmpCharacterInfo())
    , m_marks(rule.punctuation ? PunctuationMask : 0)
{
    if (rule.count == CountBy::Graphemes || rule.count == CountBy::Columns)
        m_segmenter = std::make_unique<Segmenter>();
}

MeasuredCutter::~MeasuredCutter() = default;

void MeasuredCutter::take(const char *p, const char *end)
{
    m_lines.feed(
        p, end,
        [this](const char *s, qsizetype n) {
            if (!m_nonBlank
                && std::any_of(s, s + n, [](char c) { return isContentByte(static_cast<unsigned char>(c)); })) {
                m_nonBlank = true;
                checkWidthForContent(m_width);
            }
            m_text.append(s, size_t(n));
        },
        [] {});
    if (m_width <= 0) { // a blank text so far: nothing to cut
        m_text.clear();
        return;
    }
    makeOutputRoom();
    cutText(false);
    keepUnplaced();
}

void MeasuredCutter::end()
{
    if (m_width <= 0)
        return;
    makeOutputRoom();
    cutText(true);
    writeUpTo(qsizetype(m_text.size()));
    if (m_piece.open)
        endPiece();
    m_text.clear();
    m_piece = {};
    m_scan = {};
    m_written = 0;
}

void MeasuredCutter::cutText(bool last)
{
    if (m_segmenter)
        cutGraphemes(last);
    else
        cutCodePoints();
}

// Puts the unit at `at` in the piece under way, or ends that piece first when the
// unit does not fit.
inline void MeasuredCutter::place(Piece &piece, qsizetype at, std::int64_t weight, unsigned char info)
{
    const unsigned char mark = info & m_marks;
    while (piece.open && piece.filled + weight > m_width && mark != Closing)
        cut(piece, at);
    if (mark == Opening) {
        placeOpeningMark(piece, at, weight);
        return;
    }
    piece.open = true;
    piece.filled += weight;
    piece.inOpeningRun = false;
    piece.hasOther = true;
}

// The same for a unit that no punctuation rule moves, in the tight loops, which keep
// the piece's fill in locals.
inline void MeasuredCutter::placePlain(std::int64_t &filled, bool &open, qsizetype at, std::int64_t weight)
{
    if (open && filled + weight > m_width) {
        writeUpTo(at);
        endPiece();
        filled = 0;
    }
    filled += weight;
    open = true;
}

void MeasuredCutter::placeOpeningMark(Piece &piece, qsizetype at, std::int64_t weight)
{
    piece.open = true;
    piece.filled += weight;
    if (!piece.inOpeningRun) {
        piece.inOpeningRun = true;
        piece.openingRun = at;
        piece.openingWeight = 0;
        piece.openingRunMoves = piece.hasOther;
    }
    piece.openingWeight += weight;
    if (at - piece.openingRun > MaxOpeningRun)
        piece.openingRunMoves = false;
}

// Ends the piece under way before `at`, or before its closing run of opening marks.
void MeasuredCutter::cut(Piece &piece, qsizetype at)
{
    const bool moves = piece.inOpeningRun && piece.openingRunMoves;
    writeUpTo(moves ? piece.openingRun : at);
    endPiece();
    piece.hasOther = false;
    piece.openingRunMoves = false;
    piece.inOpeningRun = moves;
    piece.open = moves;
    piece.filled = moves ? piece.openingWeight : 0;
}

void MeasuredCutter::cutCodePoints()
{
    Piece piece = m_piece;
    const auto *s = reinterpret_cast<const unsigned char *>(m_text.data());
    const auto end = qsizetype(m_text.size());
    const bool units = m_rule.count == CountBy::Units;
    qsizetype at = m_scan.placed;
    if (m_marks == 0) {
        // Without marks to look at, no unit moves: a piece ends where the next unit
        // does not fit.
        std::int64_t filled = piece.filled;
        bool open = piece.open;
        while (at < end) {
            const int length = utf8Length(s[at]);
            placePlain(filled, open, at, units && length == 4 ? 2 : 1);
            at += length;
        }
        piece.filled = filled;
        piece.open = open;
    }
    while (at < end) {
        int length = 0;
        const char32_t c = decodeUtf8(s + at, length);
        place(piece, at, units && length == 4 ? 2 : 1, characterInfo(m_info, c));
        at += length;
    }
    m_scan.placed = m_scan.scanned = at;
    m_piece = piece;
}

// Between two characters that stand alone there is always a boundary, so most text
// goes one character at a time; the stretches between such sure boundaries that
// hold more than one character go to the full rules.
void MeasuredCutter::cutGraphemes(bool last)
{
    Piece piece = m_piece;
    const auto *s = reinterpret_cast<const unsigned char *>(m_text.data());
    const auto end = qsizetype(m_text.size());
    const bool columns = m_rule.count == CountBy::Columns;
    const bool ambiguousWide = m_rule.ambiguousWide;
    const unsigned char *const table = m_info;
    const unsigned char marks = m_marks;
    Scan scan = m_scan;
    qsizetype at = scan.scanned;
    while (at < end) {
        if (scan.lastStandsAlone && scan.pendingIsOne && (scan.lastInfo & marks) != Opening && !piece.inOpeningRun) {
            // Most text: a character that stands alone is a cluster of its own once
            // the next one stands alone too. It goes where it fits, or, as a closing
            // mark the rule looks at, at the end of the piece under way whatever its
            // fill. Opening marks, which a cut may move, take the longer way.
            std::int64_t filled = piece.filled;
            bool open = piece.open;
            qsizetype placed = scan.placed;
            unsigned char lastInfo = scan.lastInfo;
            while (at < end) {
                int length = 0;
                const unsigned char info = characterInfo(table, decodeUtf8(s + at, length));
                if ((info & StandsAlone) == 0 || (info & marks) == Opening)
                    break;
                const std::int64_t weight = columns ? columnsOf(lastInfo, ambiguousWide) : 1;
                if ((lastInfo & marks) == Closing) {
                    filled += weight;
                    open = true;
                } else {
                    placePlain(filled, open, placed, weight);
                }
                piece.hasOther = true;
                placed = at;
                lastInfo = info;
                at += length;
            }
            piece.filled = filled;
            piece.open = open;
            scan.placed = placed;
            scan.lastInfo = lastInfo;
            if (at == end)
                break;
        }
        int length = 0;
        const unsigned char info = characterInfo(table, decodeUtf8(s + at, length));
        const bool standsAlone = (info & StandsAlone) != 0;
        if (standsAlone && scan.lastStandsAlone) {
            if (scan.pendingIsOne)
                place(piece, scan.placed, columns ? columnsOf(scan.lastInfo, ambiguousWide) : 1, scan.lastInfo);
            else if (at != scan.placed)
                placeSegment(piece, scan.placed, at);
            scan.placed = at;
        } else if (at - scan.placed >= MaxSegment) {
            placeSegment(piece, scan.placed, at);
            scan.placed = at;
        }
        scan.pendingIsOne = at == scan.placed;
        scan.lastStandsAlone = standsAlone;
        scan.lastInfo = info;
        at += length;
    }
    scan.scanned = at;
    if (last && scan.placed != end) {
        placeSegment(piece, scan.placed, end);
        scan.placed = end;
    }
    m_scan = scan;
    m_piece = piece;
}

void MeasuredCutter::placeSegment(Piece &piece, qsizetype from, qsizetype to)
{
    const auto *s = reinterpret_cast<const unsigned char *>(m_text.data());
    const bool columns = m_rule.count == CountBy::Columns;
    m_segmenter->split(m_text.data() + from, to - from, [&](qsizetype begin, qsizetype end) {
        begin += from;
        end += from;
        int length = 0;
        const unsigned char first = characterInfo(m_info, decodeUtf8(s + begin, length));
        if (!columns) {
            place(piece, begin, 1, first);
            return;
        }
        // A cluster is as wide as its widest character, and an emoji shown as such
        // (U+FE0F) takes two.
        int width = 0;
        for (qsizetype at = begin; at < end; at += length) {
            const char32_t c = decodeUtf8(s + at, length);
            width = std::max(width, c == 0xFE0F ? 2 : columnsOf(characterInfo(m_info, c), m_rule.ambiguousWide));
        }
        place(piece, begin, width, first);
    });
}

// Every piece holds a byte at least, so the text of m_text gives at most three times
// its size.
void MeasuredCutter::makeOutputRoom()
{
    const qsizetype room = 3 * qsizetype(m_text.size()) + 2;
    if (room > m_outputRoom) {
        m_outputRoom = std::max(room, 2 * m_outputRoom);
        m_output = std::make_unique_for_overwrite<char[]>(size_t(m_outputRoom));
        m_outputEnd = m_output.get();
    }
}

void MeasuredCutter::writeUpTo(qsizetype to)
{
    std::memcpy(m_outputEnd, m_text.data() + m_written, size_t(to - m_written));
    m_outputEnd += to - m_written;
    m_written = to;
}

void MeasuredCutter::endPiece()
{
    m_outputEnd[0] = '\r';
    m_outputEnd[1] = '\n';
    m_outputEnd += 2;
    ++m_pieces;
}

// Writes out what no cut can move any more, and keeps the rest for the next stretch.
void MeasuredCutter::keepUnplaced()
{
    qsizetype keep = m_scan.placed;
    if (m_piece.inOpeningRun && m_piece.openingRunMoves)
        keep = std::min(keep, m_piece.openingRun);
    writeUpTo(keep);
    m_text.erase(0, size_t(keep));
    m_written = 0;
    m_scan.placed -= keep;
    m_scan.scanned -= keep;
    m_piece.openingRun = std::max<qsizetype>(m_piece.openingRun - keep, 0);
}

} // namespace vellomar
