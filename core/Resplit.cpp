#include "core/Resplit.h"

#include "core/HugePages.h"
#include "core/ResplitPipeline.h"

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
    void discard() { m_pos = m_bytes.data(); }
    void finish() { m_bytes.truncate(m_pos - m_bytes.constData()); }

private:
    QByteArray &m_bytes;
    char *m_pos;
};

} // namespace

ResplitText resplitUtf8Text(QByteArrayView text, int width, Progress *progress, const CutRule &rule)
{
    return resplitUtf8Text(std::span(&text, 1), width, progress, rule);
}

ResplitText resplitUtf8Text(std::span<const QByteArrayView> parts, int width, Progress *progress, const CutRule &rule)
{
    qsizetype size = 0;
    for (const QByteArrayView part : parts)
        size += part.size();
    ResplitText result;
    // A piece holds at least one byte, and each gains a line end; the cutter
    // writes up to a few blocks past what it keeps.
    ByteOutput out(result.utf8, width > 0 ? 3 * size + 256 : 256);
    ResplitPipeline<ByteOutput> pipeline(width, out, rule);
    if (progress)
        progress->startStage(size);
    // In slices, so that the work can report and stop. The cutter takes each
    // stretch as whole characters: a slice ends between characters, and the last
    // character of a part goes with the rest of it from the next part.
    constexpr qsizetype SliceSize = 1 << 20;
    const auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    char carried[8];
    qsizetype carriedSize = 0;
    qsizetype done = 0;
    for (const QByteArrayView part : parts) {
        const char *p = part.data();
        const char *end = p + part.size();
        while (carriedSize != 0 && p != end && isContinuation(*p) && carriedSize < qsizetype(sizeof carried))
            carried[carriedSize++] = *p++;
        if (carriedSize != 0 && p != end) {
            pipeline.feed(carried, carried + carriedSize);
            carriedSize = 0;
        }
        const char *lastStart = end;
        while (lastStart != p && end - lastStart < 4 && (lastStart == end || isContinuation(*lastStart)))
            --lastStart;
        while (p != lastStart) {
            const char *sliceEnd = lastStart - p > SliceSize ? p + SliceSize : lastStart;
            while (sliceEnd != lastStart && isContinuation(*sliceEnd))
                ++sliceEnd;
            pipeline.feed(p, sliceEnd);
            done += sliceEnd - p;
            p = sliceEnd;
            reportProgress(progress, done);
        }
        for (; p != end; ++p)
            carried[carriedSize++] = *p;
        done += end - lastStart;
    }
    if (carriedSize != 0)
        pipeline.feed(carried, carried + carriedSize);
    result.pieces = pipeline.finish().pieces;
    out.finish();
    return result;
}

} // namespace vellomar
