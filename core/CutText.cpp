#include "core/CutText.h"

#include "core/CutPipeline.h"
#include "core/base/HugePages.h"
#include "core/base/Utf8Bytes.h"

#include <cstring>

namespace vellomar {

namespace {

// A result kept in memory, in the form a ResultWriter writes. The room for the
// longest possible result is set aside at the start and written through a pointer.
// Only what is written takes memory.
class ByteOutput
{
public:
    ByteOutput(QByteArray &bytes, qsizetype room)
        : m_bytes(bytes)
    {
        m_bytes.resize(room);
        adviseHugePages(m_bytes);
        m_pos = m_bytes.data();
    }
    char *reserve(qsizetype) { return m_pos; }
    void advance(char *end) { m_pos = end; }
    void textIsNotBlank() { } // nothing is held back
    void discard() { m_pos = m_bytes.data(); }
    void finish() { m_bytes.truncate(m_pos - m_bytes.constData()); }

private:
    QByteArray &m_bytes;
    char *m_pos;
};

static_assert(CutOutput<ByteOutput>);

} // namespace

CutText cutUtf8Text(QByteArrayView text, int width, Progress *progress, const CutRule &rule)
{
    return cutUtf8Text(std::span(&text, 1), width, progress, rule);
}

CutText cutUtf8Text(std::span<const QByteArrayView> parts, int width, Progress *progress, const CutRule &rule)
{
    qsizetype size = 0;
    for (const QByteArrayView part : parts)
        size += part.size();
    CutText result;
    // A piece holds at least one byte, and each gains a line end; the cutter
    // writes up to a few blocks past what it keeps.
    ByteOutput out(result.utf8, width > 0 ? 3 * size + 256 : 256);
    CutPipeline<ByteOutput> pipeline(width, out, rule);
    feedWholeCharacters(parts, progress, [&pipeline](const char *p, const char *end) { pipeline.feed(p, end); });
    result.pieces = pipeline.finish().pieces;
    out.finish();
    return result;
}

qsizetype cutSizeBound(std::span<const QByteArrayView> parts, int width)
{
    if (width <= 0)
        return 0;
    // Bytes kept (all but line ends), UTF-16 units, and characters of two units, each
    // of which may leave a piece one unit short.
    qsizetype kept = 0;
    qsizetype units = 0;
    qsizetype shortPieces = 0;
    for (const QByteArrayView part : parts) {
        qsizetype lineEnds = 0;
        qsizetype continuations = 0;
        qsizetype pairs = 0;
        for (const char c : part) {
            const auto byte = static_cast<unsigned char>(c);
            lineEnds += byte == '\r' || byte == '\n' ? 1 : 0;
            continuations += (byte & 0xC0) == 0x80 ? 1 : 0;
            pairs += byte >= 0xF0 ? 1 : 0;
        }
        kept += part.size() - lineEnds;
        units += part.size() - lineEnds - continuations + pairs;
        shortPieces += pairs;
    }
    const qsizetype pieces = (units + shortPieces) / width + 1;
    return kept + 2 * pieces;
}

void feedWholeCharacters(std::span<const QByteArrayView> parts, Progress *progress,
                         const std::function<void(const char *, const char *)> &feed)
{
    qsizetype size = 0;
    for (const QByteArrayView part : parts)
        size += part.size();
    if (progress)
        progress->startStage(size);
    // A slice ends between characters, and the last character of a part goes with
    // the rest of it from the next part.
    constexpr qsizetype SliceSize = 1 << 20;
    char carried[8];
    qsizetype carriedSize = 0;
    qsizetype done = 0;
    for (const QByteArrayView part : parts) {
        const char *p = part.data();
        const char *end = p + part.size();
        while (carriedSize != 0 && p != end && isContinuationByte(*p) && carriedSize < qsizetype(sizeof carried))
            carried[carriedSize++] = *p++;
        if (carriedSize != 0 && p != end) {
            feed(carried, carried + carriedSize);
            carriedSize = 0;
        }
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
        for (; p != end; ++p)
            carried[carriedSize++] = *p;
        done += end - lastStart;
    }
    if (carriedSize != 0)
        feed(carried, carried + carriedSize);
    reportProgress(progress, size);
}

} // namespace vellomar
