#include "Resplit.h"

#include "Error.h"
#include "LineCutter.h"
#include "LineScanner.h"
#include "ResultFile.h"
#include "SourceDecoder.h"

#include <QIODevice>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace vellomar {

namespace {

struct PieceCollector
{
    TextLines pieces;
    QString current;

    // Most pieces come whole: one allocation of the right size each.
    void piece(const char16_t *p, qsizetype n)
    {
        if (current.isEmpty()) {
            pieces.append(QString(reinterpret_cast<const QChar *>(p), n));
        } else {
            current.append(QStringView(p, n));
            pieces.append(std::exchange(current, QString()));
        }
    }
    void text(const char16_t *p, qsizetype n) { current.append(QStringView(p, n)); }
    void endPiece() { pieces.append(std::exchange(current, QString())); }
};

// A result kept in memory, in the form a ResultWriter writes. The room for the
// longest possible result is set aside at the start and written through a pointer:
// pieces are short and many. Only what is written takes memory.
class ByteOutput
{
public:
    ByteOutput(QByteArray &bytes, qsizetype room)
        : m_bytes(bytes)
    {
        m_bytes.resize(room);
        m_pos = m_bytes.data();
    }
    void write(const char *utf8, qsizetype size)
    {
        std::memcpy(m_pos, utf8, size_t(size));
        m_pos += size;
    }
    void writeLine(const char *utf8, qsizetype size)
    {
        write(utf8, size);
        endLine();
    }
    void endLine()
    {
        m_pos[0] = '\r';
        m_pos[1] = '\n';
        m_pos += 2;
    }
    void discard() { m_pos = m_bytes.data(); }
    void finish() { m_bytes.truncate(m_pos - m_bytes.constData()); }

private:
    QByteArray &m_bytes;
    char *m_pos;
};

// Source lines in, result lines out, for one kind of code unit.
template <typename Unit, typename Out>
class Pipeline
{
public:
    Pipeline(int width, Out &out)
        : m_cutter(width)
        , m_sink{out}
    {
    }

    // The stretch's lines are first gathered into one run, so that the cutter goes
    // through it in one go rather than line by line.
    void feed(const Unit *p, const Unit *end)
    {
        if (m_gathered.size() < size_t(end - p))
            m_gathered.resize(size_t(end - p));
        Unit *out = m_gathered.data();
        m_scanner.feed(
            p, end,
            [&out](const Unit *text, qsizetype n) {
                std::memcpy(out, text, size_t(n) * sizeof(Unit));
                out += n;
            },
            [] {});
        m_cutter.feed(m_gathered.data(), out, m_sink);
    }

    ResplitSummary finish()
    {
        if (!m_cutter.finish(m_sink))
            m_sink.out.discard();
        return {m_scanner.recordCount(), m_cutter.pieceCount()};
    }

private:
    struct Sink
    {
        Out &out;
        void text(const Unit *p, qsizetype n) { out.write(p, n); }
        void endPiece() { out.endLine(); }
        void piece(const Unit *p, qsizetype n)
        {
            if constexpr (sizeof(Unit) == 1) {
                out.writeLine(p, n);
            } else {
                out.write(p, n);
                out.endLine();
            }
        }
    };

    BasicLineScanner<Unit> m_scanner;
    BasicLineCutter<Unit> m_cutter;
    Sink m_sink;
    std::vector<Unit> m_gathered;
};

struct StreamJob
{
    int width;
    ResultWriter &out;

    template <typename Unit>
    Pipeline<Unit, ResultWriter> make()
    {
        return {width, out};
    }
    void restart() { out.discard(); }
};

} // namespace

TextLines ResplitLines(const TextLines &lines, int width)
{
    BasicLineCutter<char16_t> cutter(width);
    PieceCollector sink;
    if (width > 0) {
        qsizetype units = 0;
        for (const QString &line : lines)
            units += line.size();
        sink.pieces.reserve(units / width + 1);
    }
    for (const QStringView line : lines)
        cutter.feed(line.utf16(), line.utf16() + line.size(), sink);
    if (!cutter.finish(sink))
        return {};
    return std::move(sink.pieces);
}

ResplitSummary ResplitStream(QIODevice &source, const QString &sourcePath, int width, ResultWriter &out,
                             Progress *progress)
{
    StreamJob job{width, out};
    return detail::decodeSourceStream(source, sourcePath, job, progress);
}

ResplitText resplitUtf8Text(QByteArrayView text, int width, Progress *progress)
{
    ResplitText result;
    // A piece holds at least one byte, and each gains a line end.
    ByteOutput out(result.utf8, width > 0 ? 3 * text.size() : 0);
    Pipeline<char, ByteOutput> pipeline(width, out);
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
