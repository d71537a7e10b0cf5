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
    ResplitText result;
    // A piece holds at least one byte, and each gains a line end; the cutter
    // writes up to a few blocks past what it keeps.
    ByteOutput out(result.utf8, width > 0 ? 3 * text.size() + 256 : 256);
    ResplitPipeline<ByteOutput> pipeline(width, out, rule);
    if (progress)
        progress->startStage(text.size());
    // In slices, so that the work can report and stop; a slice ends between
    // characters, as the cutter takes each stretch as whole characters.
    constexpr qsizetype SliceSize = 1 << 20;
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p != end) {
        const char *sliceEnd = end - p > SliceSize ? p + SliceSize : end;
        while (sliceEnd != end && (static_cast<unsigned char>(*sliceEnd) & 0xC0) == 0x80)
            ++sliceEnd;
        pipeline.feed(p, sliceEnd);
        p = sliceEnd;
        reportProgress(progress, p - text.data());
    }
    result.pieces = pipeline.finish().pieces;
    out.finish();
    return result;
}

} // namespace vellomar
