/*
 * Runs a cut in two ways: over text held in memory, where the result gathers in a growing buffer
 * and comes back as a string with its piece count, and over bytes pushed in as they arrive, where
 * it goes on to a sink. The in-memory way first counts kinds of bytes to size its buffer. The
 * pushed way takes calls to push(), then end(), which flushes the sink's output. A separate walk
 * hands UTF-8 parts to a callback in slices that keep a character split between parts in one
 * piece.
 */
#include "core/pipeline/Cut.h"
#include "core/pipeline/CutTemplates.h"

#include "core/base/Utf8Bytes.h"
#include "core/cut/CutKernels.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vellomar {

namespace {

// A result kept in memory: a buffer that grows as the cutters write.
class ByteOutput
{
public:
    explicit ByteOutput(std::ptrdiff_t expected)
        : m_room(std::max<std::ptrdiff_t>(expected, CutOutputMaxReserve))
        , m_bytes(makeForOverwrite<char[]>(size_t(m_room)))
    {
    }
    // The pointer holds until a later call grows the buffer. Growth copies only the first `m_size`
    // bytes, so whatever was written must be passed to advance() before the next reserve(), or it
    // is lost.
    char *reserve(std::ptrdiff_t size)
    {
        if (m_room - m_size < size) {
            // Doubling keeps the copying down over many small writes; the second term covers one
            // request larger than that.
            m_room = std::max(2 * m_room, m_size + size);
            auto larger = makeForOverwrite<char[]>(size_t(m_room));
            std::memcpy(larger.get(), m_bytes.get(), size_t(m_size));
            m_bytes = std::move(larger);
        }
        return m_bytes.get() + m_size;
    }
    void advance(char *end) { m_size = end - m_bytes.get(); }
    void textIsNotBlank() { } // nothing is held back
    void discard() { m_size = 0; }
    std::string bytes() const { return {m_bytes.get(), size_t(m_size)}; }

private:
    // Declared before `m_bytes`, whose initializer reads it.
    std::ptrdiff_t m_room;
    std::ptrdiff_t m_size = 0;
    std::unique_ptr<char[]> m_bytes;
};

static_assert(CutOutput<ByteOutput>);

} // namespace

bool cutsByEveryRule()
{
    return MeasuredCutter::available();
}

struct PushedCut::State
{
    State(const CutJob &job, ResultSink &sink, std::int64_t size)
        : out(sink)
        , cut(job, out, size)
    {
    }
    // Declared before `cut`, which is built on a reference to it and so must also be destroyed
    // first.
    SinkOutput out;
    PushedCutInto<SinkOutput> cut;
};

PushedCut::PushedCut(const CutJob &job, ResultSink &out, std::int64_t size)
    : m_state(std::make_unique<State>(job, out, size))
{
}

PushedCut::~PushedCut() = default;

bool PushedCut::push(const char *bytes, std::size_t size)
{
    return m_state->cut.push(bytes, size);
}

std::optional<CutSummary> PushedCut::end()
{
    std::optional<CutSummary> summary = m_state->cut.end();
    // Without a summary the output is left unflushed.
    if (summary)
        m_state->out.flush();
    return summary;
}

TextEncoding PushedCut::readFrom() const
{
    return m_state->cut.readFrom();
}

CutText cutText(std::span<const std::string_view> parts, const CutJob &job, Progress *progress, TextEncoding readFrom)
{
    ByteOutput out(cutSizeBound(parts, job));
    FormedWriter<ByteOutput> formed(out, job.form, readFrom);
    const CutSummary summary = cutParts(parts, job, formed, progress);
    return {out.bytes(), summary.pieces};
}

CutText cutText(std::string_view text, const CutJob &job, Progress *progress, TextEncoding readFrom)
{
    return cutText(std::span(&text, 1), job, progress, readFrom);
}

std::ptrdiff_t cutSizeBound(std::span<const std::string_view> parts, const CutJob &job)
{
    // Counted in columns, a Chinese character takes two: twice the pieces.
    const int width = job.rule.count == CountBy::Columns ? std::max(1, job.width / 2) : job.width;
    // Also keeps the division by `width` below from dividing by zero.
    if (width <= 0)
        return 0;
    // Bytes kept (all but line ends), UTF-16 units, and characters of two units, each
    // of which may leave a piece one unit short.
    std::ptrdiff_t kept = 0;
    std::ptrdiff_t units = 0;
    std::ptrdiff_t shortPieces = 0;
    std::ptrdiff_t allLineEnds = 0;
    for (const std::string_view part : parts) {
        const ByteKindCounts counts = cutKernels().countByteKinds(part.data(), part.data() + part.size());
        const auto lineEnds = std::ptrdiff_t(counts.lineEnds);
        const auto continuations = std::ptrdiff_t(counts.continuations);
        const auto pairs = std::ptrdiff_t(counts.fourByteLeads);
        const auto size = std::ptrdiff_t(part.size());
        kept += size - lineEnds;
        allLineEnds += lineEnds;
        // Bytes less continuations give one unit a character; a four-byte one adds its second
        // unit: 4 - 3 + 1 = 2.
        units += size - lineEnds - continuations + pairs;
        shortPieces += pairs;
    }
    // Kept apart, each line may start a paragraph with its indent, and end a piece
    // short or be an empty one.
    std::ptrdiff_t paragraphEnds = 0;
    if (job.rule.keepsParagraphs()) {
        // One more than the line ends, as the last line may have none.
        const std::ptrdiff_t lines = allLineEnds + 1;
        const std::ptrdiff_t indent = std::max(job.rule.indent, 0);
        kept += 3 * indent * lines;
        units += indent * lines;
        paragraphEnds = lines;
    }
    // For 100 three-byte characters and 4 line ends at width 10, paragraphs not kept: `kept` is
    // 300, `units` 304 - 4 - 200 = 100, `pieces` 100 / 10 + 1 = 11, and the bound 300 + 22 = 322.
    const std::ptrdiff_t pieces = (units + shortPieces) / width + 1 + paragraphEnds;
    return kept + 2 * pieces;
}

void feedWholeCharacters(std::span<const std::string_view> parts, Progress *progress,
                         const std::function<void(const char *, const char *)> &feed)
{
    std::int64_t size = 0;
    for (const std::string_view part : parts)
        size += std::int64_t(part.size());
    if (progress)
        progress->startStage(size);
    // A slice ends between characters, and the last character of a part goes with
    // the rest of it from the next part.
    constexpr std::ptrdiff_t SliceSize = 1 << 20;
    // Reused from part to part, so `feed` must be done with the bytes when it returns.
    char carried[8];
    std::ptrdiff_t carriedSize = 0;
    std::int64_t done = 0;
    for (const std::string_view part : parts) {
        const char *p = part.data();
        const char *end = p + part.size();
        while (carriedSize != 0 && p != end && isContinuationByte(*p) && carriedSize < std::ptrdiff_t(sizeof carried))
            carried[carriedSize++] = *p++;
        // If the part ran out first, the character may still go on in the next one, so it stays
        // carried.
        if (carriedSize != 0 && p != end) {
            feed(carried, carried + carriedSize);
            carriedSize = 0;
        }
        // Steps back over at most four bytes to the start of the last character, whole or not. A
        // part ending in E4 B8 carries both bytes, and an AD opening the next part completes them.
        const char *lastStart = end;
        while (lastStart != p && end - lastStart < 4 && (lastStart == end || isContinuationByte(*lastStart)))
            --lastStart;
        while (p != lastStart) {
            const char *sliceEnd = wholeCharacterSliceEnd(p, lastStart, SliceSize);
            feed(p, sliceEnd);
            done += sliceEnd - p;
            p = sliceEnd;
            reportProgress(progress, done);
        }
        // `carried` is empty here whenever bytes remain, so these four at most fit.
        for (; p != end; ++p)
            carried[carriedSize++] = *p;
        done += end - lastStart;
    }
    if (carriedSize != 0)
        feed(carried, carried + carriedSize);
    // Bytes that completed a carried character were not added to `done`, so the last report gives
    // the full size.
    reportProgress(progress, size);
}

TextEncoding likelyEncoding(std::string_view head, std::int64_t size)
{
    return detail::likelyEncodingOf(head, size);
}

} // namespace vellomar
