#include "core/cut/MeasuredCutter.h"

#include "core/base/Messages.h"
#include "core/cut/CharacterInfo.h"

#if defined(VELLOMAR_VECTORS)
#include "core/base/VectorOps.h"
#endif

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace vellomar {

using namespace detail;

namespace {

// Longer stretches without a sure grapheme boundary, and runs of opening marks, are
// not kept whole: real text has neither, and memory stays bounded.
constexpr std::ptrdiff_t MaxSegment = 1 << 16;
constexpr std::ptrdiff_t MaxOpeningRun = 1 << 16;

// In what the rule sees of a character, the bits that hold its weight.
constexpr unsigned char WeightMask = WidthMask;

// The CJK Unified Ideographs of the Basic Multilingual Plane, all of three bytes in
// UTF-8: leads E4 (from E4 B8 on) to E9.
constexpr char32_t FirstIdeograph = 0x4E00;
constexpr char32_t LastIdeograph = 0x9FFF;

inline bool isIdeographLead(const unsigned char *s)
{
    return (s[0] >= 0xE5 && s[0] <= 0xE9) || (s[0] == 0xE4 && s[1] >= 0xB8);
}

// Finds where runs of ideographs in [begin, end) end. With vectors, it looks at 64 bytes
// at a time for the bytes that start other characters, and that one mask serves all
// the runs that end among them: most end after a few characters, at a punctuation
// mark.
class IdeographRuns
{
public:
    IdeographRuns(const unsigned char *end, [[maybe_unused]] bool vector)
        : m_end(end)
#if defined(VELLOMAR_VECTORS)
        , m_block(end)
        , m_vector(vector)
#endif
    {
    }

    // The first character of [p, end) that is not an ideograph; `p` starts one.
    const unsigned char *runEnd(const unsigned char *p)
    {
#if defined(VELLOMAR_VECTORS)
        if (m_vector && p != m_end) {
            for (;;) {
                if (p < m_block || p - m_block >= 64) {
                    if (m_end - p <= 64) // a lead E4 is read with the byte after it
                        break;
                    m_block = p;
                    m_others = othersIn64(p);
                }
                const std::uint64_t others = m_others >> (p - m_block);
                if (others != 0)
                    return p + std::countr_zero(others);
                p = m_block + 64;
            }
            while (isContinuationByte(char(*p))) // back to the start of the character under way
                --p;
        }
#endif
        while (p != m_end && isIdeographLead(p))
            p += 3;
        return p;
    }

private:
#if defined(VELLOMAR_VECTORS)
    // A bit for each byte that starts a character other than an ideograph.
    static std::uint64_t othersIn64(const unsigned char *p)
    {
        std::uint64_t ideographBytes = 0;
        for (int i = 0; i < 64; i += Lanes) {
            const Vector x = load(p + i);
            const Vector continuation = equal(both(x, splat(0xC0)), splat(0x80));
            const Vector lead = both(atLeast(x, splat(0xE5)), atMost(x, splat(0xE9)));
            const Vector lowLead = both(equal(x, splat(0xE4)), atLeast(load(p + i + 1), splat(0xB8)));
            ideographBytes |= bits(either(either(continuation, lead), lowLead)) << i;
        }
        return ~ideographBytes;
    }
#endif

    const unsigned char *m_end;
#if defined(VELLOMAR_VECTORS)
    const unsigned char *m_block; // of the mask; `end` before the first
    std::uint64_t m_others = 0;
    bool m_vector;
#endif
};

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
    void split(const char *s, std::ptrdiff_t n, OnCluster &&onCluster)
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
    , m_marks(rule.punctuation ? PunctuationMask : 0)
{
    if (rule.count == CountBy::Graphemes || rule.count == CountBy::Columns)
        m_segmenter = std::make_unique<Segmenter>();
    const unsigned char *const bmp = bmpCharacterInfo();
    for (char32_t c = 0; c < 0x10000; ++c)
        m_ruleInfo[c] = ruleInfoOf(bmp[c], c);
    // Runs of ideographs go by count when the rule sees them all alike, as the rules
    // do: each stands alone and none is a mark.
    const unsigned char *ideographs = m_ruleInfo.get() + FirstIdeograph;
    const unsigned char ideograph = ideographs[0];
    if ((ideograph & (StandsAlone | PunctuationMask)) == StandsAlone
        && std::all_of(ideographs, ideographs + (LastIdeograph - FirstIdeograph + 1),
                       [&](unsigned char info) { return info == ideograph; })
        && ((ideograph & WeightMask) == 1 || (ideograph & WeightMask) == 2)) {
        m_ideographInfo = ideograph;
        m_ideographsPerPiece = std::max<std::int64_t>(m_width / (ideograph & WeightMask), 1);
    }
}

MeasuredCutter::~MeasuredCutter() = default;

bool MeasuredCutter::available()
{
    return true;
}

unsigned char MeasuredCutter::ruleInfoOf(unsigned char info, char32_t c) const
{
    int weight = 1;
    if (m_rule.count == CountBy::Columns)
        weight = columnsOf(info, m_rule.ambiguousWide);
    else if (m_rule.count == CountBy::Units && c >= 0x10000)
        weight = 2;
    const unsigned char standsAlone = m_segmenter ? info & StandsAlone : StandsAlone; // a code point is one unit
    return static_cast<unsigned char>(weight | standsAlone | (info & m_marks));
}

inline unsigned char MeasuredCutter::ruleInfo(char32_t c) const
{
    if (c >= 0x10000)
        return ruleInfoOf(characterInfo(c), c);
    return m_ruleInfo[c];
}

inline void MeasuredCutter::endPieceAt(std::ptrdiff_t at)
{
    m_pieceEnds.get()[m_pieceEndCount++] = at;
}

std::ptrdiff_t MeasuredCutter::take(const char *p, const char *end)
{
    m_lines.feed(
        p, end,
        [this](const char *s, std::ptrdiff_t n) {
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
        return 0;
    }
    cutText(false);

    // What no cut can move any more is handed over; the rest waits for the next
    // stretch, and the offsets into m_text move with it.
    std::ptrdiff_t settled = m_scan.placed;
    if (m_piece.inOpeningRun && m_piece.openingRunMoves)
        settled = std::min(settled, m_piece.openingRun);
    m_scan.placed -= settled;
    m_scan.scanned -= settled;
    m_piece.openingRun = std::max<std::ptrdiff_t>(m_piece.openingRun - settled, 0);
    return settled;
}

std::ptrdiff_t MeasuredCutter::end()
{
    if (m_width <= 0)
        return 0;
    cutText(true);
    const auto settled = std::ptrdiff_t(m_text.size());
    if (m_piece.open)
        endPieceAt(settled);
    m_piece = {};
    m_scan = {};
    return settled;
}

// Each piece ends at a character start: room for one at each byte of the text, and
// for the three that placeRun() may write past the last.
void MeasuredCutter::makePieceEndRoom()
{
    const std::ptrdiff_t room = m_pieceEndCount + std::ptrdiff_t(m_text.size()) + 4;
    if (room <= m_pieceEndRoom)
        return;
    m_pieceEndRoom = std::max(room, 2 * m_pieceEndRoom);
    auto ends = makeForOverwrite<std::ptrdiff_t[]>(size_t(m_pieceEndRoom));
    std::copy_n(m_pieceEnds.get(), m_pieceEndCount, ends.get());
    m_pieceEnds = std::move(ends);
}

// Puts the unit at `at` in the piece under way, or ends that piece first when the
// unit does not fit.
inline void MeasuredCutter::place(Piece &piece, std::ptrdiff_t at, std::int64_t weight, unsigned char info)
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

// The same for a unit that no punctuation rule moves, in the tight loop, which keeps
// the piece's fill in locals.
inline void MeasuredCutter::placePlain(std::int64_t &filled, bool &open, std::ptrdiff_t at, std::int64_t weight)
{
    if (open && filled + weight > m_width) {
        endPieceAt(at);
        filled = 0;
    }
    filled += weight;
    open = true;
}

// Places the character before the one at `at`, of `info`, that stands alone, as
// the one at `at` does; false when that one is not such.
inline bool MeasuredCutter::placeAlone(std::int64_t &filled, bool &open, std::ptrdiff_t &placed,
                                       unsigned char &lastInfo, std::ptrdiff_t at, unsigned char info)
{
    if ((info & (StandsAlone | Opening)) != StandsAlone)
        return false;
    const int weight = lastInfo & WeightMask;
    if ((lastInfo & Closing) != 0) {
        filled += weight;
        open = true;
    } else {
        placePlain(filled, open, placed, weight);
    }
    placed = at;
    lastInfo = info;
    return true;
}

// Places the characters of [from, to), in a piece that holds something: all of three
// bytes and of the ideographs' weight, and each an ideograph or seen as one, or a
// closing mark. A new piece takes `m_ideographsPerPiece` of them, so the cuts go by
// count, but never before a closing mark: that one joins the piece before it.
inline void MeasuredCutter::placeRun(std::int64_t &filled, std::ptrdiff_t from, std::ptrdiff_t to)
{
    const int weight = m_ideographInfo & WeightMask;
    const std::int64_t count = (to - from) / 3; // 64-bit, as `filled`, where ptrdiff_t is 32 (WebAssembly)
    const auto *s = reinterpret_cast<const unsigned char *>(m_text.data()) + from;
    const auto isClosingMark = [&](std::int64_t i) { return (m_ruleInfo[decodeUtf8Of3(s + 3 * i)] & Closing) != 0; };
    // The piece under way takes `fits` of them.
    const std::int64_t fits = std::max<std::int64_t>(m_width - filled, 0) >> (weight - 1);
    if (fits >= count) {
        filled += count * weight;
        return;
    }
    const std::int64_t perPiece = m_ideographsPerPiece;
    if (m_marks == 0) {
        // No closing marks: the first four cuts without a branch for each, which would
        // guess wrong at the end of most runs. Each is written, and counted when it
        // falls in the run.
        std::ptrdiff_t *const ends = m_pieceEnds.get() + m_pieceEndCount;
        std::int64_t cuts = 0;
        for (int j = 0; j < 4; ++j) {
            const std::int64_t i = fits + j * perPiece;
            ends[j] = from + std::ptrdiff_t(3 * i); // past the run when not counted: never read
            cuts += i < count ? 1 : 0;
        }
        std::int64_t i = fits + cuts * perPiece;
        for (; i < count; i += perPiece)
            ends[cuts++] = from + std::ptrdiff_t(3 * i);
        m_pieceEndCount += cuts;
        filled = (count - (i - perPiece)) * weight;
        return;
    }
    std::ptrdiff_t *const ends = m_pieceEnds.get() + m_pieceEndCount;
    std::int64_t cuts = 0;
    std::int64_t lastCut = -1;
    for (std::int64_t i = fits; i < count; i += perPiece) {
        while (i < count && isClosingMark(i))
            ++i;
        if (i == count)
            break;
        ends[cuts++] = from + std::ptrdiff_t(3 * i);
        lastCut = i;
    }
    m_pieceEndCount += cuts;
    filled = lastCut < 0 ? filled + count * weight : (count - lastCut) * weight;
}

void MeasuredCutter::placeOpeningMark(Piece &piece, std::ptrdiff_t at, std::int64_t weight)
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
void MeasuredCutter::cut(Piece &piece, std::ptrdiff_t at)
{
    const bool moves = piece.inOpeningRun && piece.openingRunMoves;
    endPieceAt(moves ? piece.openingRun : at);
    piece.hasOther = false;
    piece.openingRunMoves = false;
    piece.inOpeningRun = moves;
    piece.open = moves;
    piece.filled = moves ? piece.openingWeight : 0;
}

// Between two characters that stand alone there is always a boundary, so most text
// goes one character at a time; the stretches between such sure boundaries that
// hold more than one character go to the full rules. Counting code points, every
// character stands alone.
void MeasuredCutter::cutText(bool last)
{
    makePieceEndRoom();
    Piece piece = m_piece;
    const auto *s = reinterpret_cast<const unsigned char *>(m_text.data());
    const auto end = std::ptrdiff_t(m_text.size());
    Scan scan = m_scan;
    std::ptrdiff_t at = scan.scanned;
    IdeographRuns ideographRuns(s + end, m_vector);
    while (at < end) {
        if (scan.lastStandsAlone && scan.pendingIsOne && (scan.lastInfo & Opening) == 0 && !piece.inOpeningRun) {
            // Most text: a character that stands alone is a cluster of its own once
            // the next one stands alone too. It goes where it fits, or, as a closing
            // mark the rule looks at, at the end of the piece under way whatever its
            // fill. Opening marks, which a cut may move, take the longer way.
            std::int64_t filled = piece.filled;
            bool open = piece.open;
            const std::ptrdiff_t first = at;
            std::ptrdiff_t placed = scan.placed;
            unsigned char lastInfo = scan.lastInfo;
            while (at < end) {
                // Chinese text comes in runs of ideographs, with other characters of
                // three bytes between them that the rule sees as it sees them, or as
                // closing marks of their width; all but the last of a run are placed
                // by count.
                if (m_ideographInfo != 0 && isIdeographLead(s + at)) {
                    placeAlone(filled, open, placed, lastInfo, at, m_ideographInfo);
                    std::ptrdiff_t runEnd = ideographRuns.runEnd(s + at) - s;
                    while (end - runEnd >= 3 && (s[runEnd] & 0xF0) == 0xE0
                           && (m_ruleInfo[decodeUtf8Of3(s + runEnd)] | Closing) == (m_ideographInfo | Closing))
                        runEnd = ideographRuns.runEnd(s + runEnd + 3) - s;
                    placed = runEnd - 3;
                    placeRun(filled, at, placed);
                    lastInfo = m_ruleInfo[decodeUtf8Of3(s + placed)];
                    at = runEnd;
                    continue;
                }
                int length = 0;
                if (!placeAlone(filled, open, placed, lastInfo, at, ruleInfo(decodeUtf8(s + at, length))))
                    break;
                at += length;
            }
            piece.filled = filled;
            piece.open = open;
            piece.hasOther = piece.hasOther || at != first;
            scan.placed = placed;
            scan.lastInfo = lastInfo;
            if (at == end)
                break;
        }
        int length = 0;
        const unsigned char info = ruleInfo(decodeUtf8(s + at, length));
        const bool standsAlone = (info & StandsAlone) != 0;
        if (standsAlone && scan.lastStandsAlone) {
            if (scan.pendingIsOne)
                place(piece, scan.placed, scan.lastInfo & WeightMask, scan.lastInfo);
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
        if (scan.pendingIsOne && scan.lastStandsAlone)
            place(piece, scan.placed, scan.lastInfo & WeightMask, scan.lastInfo);
        else
            placeSegment(piece, scan.placed, end);
        scan.placed = end;
    }
    m_scan = scan;
    m_piece = piece;
}

void MeasuredCutter::placeSegment(Piece &piece, std::ptrdiff_t from, std::ptrdiff_t to)
{
    assert(m_segmenter); // only clusters make segments
    const auto *s = reinterpret_cast<const unsigned char *>(m_text.data());
    const bool columns = m_rule.count == CountBy::Columns;
    m_segmenter->split(m_text.data() + from, to - from, [&](std::ptrdiff_t begin, std::ptrdiff_t end) {
        begin += from;
        end += from;
        int length = 0;
        const unsigned char first = ruleInfo(decodeUtf8(s + begin, length));
        if (!columns) {
            place(piece, begin, 1, first);
            return;
        }
        // A cluster is as wide as its widest character, and an emoji shown as such
        // (U+FE0F) takes two.
        int width = 0;
        for (std::ptrdiff_t at = begin; at < end; at += length) {
            const char32_t c = decodeUtf8(s + at, length);
            width = std::max(width, c == 0xFE0F ? 2 : ruleInfo(c) & WeightMask);
        }
        place(piece, begin, width, first);
    });
}

} // namespace vellomar
