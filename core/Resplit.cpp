#include "Resplit.h"

#include "Error.h"
#include "Gb18030.h"
#include "LineCutter.h"
#include "LineScanner.h"
#include "ResultFile.h"
#include "SourceText.h"
#include "Utf8.h"

#include <QIODevice>

#include <cstring>
#include <vector>

namespace vellomar {

namespace {

struct PieceCollector
{
    TextLines pieces;
    QString current;

    void text(const char16_t *p, qsizetype n) { current.append(QStringView(p, n)); }
    void endPiece()
    {
        pieces.append(current);
        current.clear();
    }
};

// Source lines in, result lines out, for one kind of code unit.
template <typename Unit>
class Pipeline
{
public:
    Pipeline(int width, ResultWriter &out)
        : m_cutter(width)
        , m_sink{out}
    {
    }

    void feed(const Unit *p, const Unit *end)
    {
        m_scanner.feed(
            p, end, [this](const Unit *text, qsizetype n) { m_cutter.feed(text, text + n, m_sink); }, [] {});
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
        ResultWriter &out;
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
};

constexpr qsizetype ChunkSize = StreamChunkSize;

class StreamReader
{
public:
    StreamReader(QIODevice &source, const QString &path)
        : m_source(source)
        , m_path(path)
        , m_buffer(ChunkSize + 4)
    {
    }

    // Reads the next chunk behind `carry` bytes kept from the last one. Returns the
    // bytes now in the buffer; `last` tells that the input has ended.
    qsizetype next(qsizetype carry, bool &last)
    {
        if (carry > 0)
            std::memmove(m_buffer.data(), m_end - carry, size_t(carry));
        const qint64 n = m_source.read(m_buffer.data() + carry, ChunkSize);
        if (n < 0)
            throw fileOpenError(m_path, m_source.errorString());
        last = n == 0;
        m_end = m_buffer.data() + carry + n;
        return carry + n;
    }

    const char *data() const { return m_buffer.data(); }

private:
    QIODevice &m_source;
    const QString &m_path;
    std::vector<char> m_buffer;
    const char *m_end = nullptr;
};

enum class Outcome { Done, NotUtf8 };

Outcome resplitUtf8(StreamReader &reader, Pipeline<char> &pipeline)
{
    qsizetype carry = 0;
    bool last = false;
    while (!last) {
        const qsizetype size = reader.next(carry, last);
        const char *begin = reader.data();
        bool invalid = false;
        const char *valid = validUtf8Prefix(begin, begin + size, invalid);
        if (invalid || (last && valid != begin + size))
            return Outcome::NotUtf8;
        pipeline.feed(begin, valid);
        carry = begin + size - valid;
    }
    return Outcome::Done;
}

void resplitGb18030(StreamReader &reader, Pipeline<char> &pipeline)
{
    std::vector<char> utf8(3 * (ChunkSize + 4));
    qsizetype carry = 0;
    bool last = false;
    while (!last) {
        const qsizetype size = reader.next(carry, last);
        const char *begin = reader.data();
        qsizetype written = 0;
        const char *stop = gb18030ToUtf8(begin, begin + size, last, utf8.data(), written);
        pipeline.feed(utf8.data(), utf8.data() + written);
        carry = begin + size - stop;
    }
}

void resplitUtf16(StreamReader &reader, bool littleEndian, Pipeline<char16_t> &pipeline)
{
    std::vector<char16_t> units(ChunkSize / 2 + 2);
    qsizetype carry = 0;
    qint64 total = 0;
    bool last = false;
    while (!last) {
        const qsizetype size = reader.next(carry, last);
        total += size - carry;
        if (last && total == 1)
            throw Error(encodingErrorMessage());
        const auto *in = reinterpret_cast<const unsigned char *>(reader.data());
        const qsizetype count = size / 2;
        for (qsizetype i = 0; i < count; ++i, in += 2)
            units[i] = littleEndian ? char16_t(in[0] | in[1] << 8) : char16_t(in[0] << 8 | in[1]);
        pipeline.feed(units.data(), units.data() + count);
        carry = size % 2; // an odd final byte is ignored
    }
}

} // namespace

TextLines ResplitLines(const TextLines &lines, int width)
{
    BasicLineCutter<char16_t> cutter(width);
    PieceCollector sink;
    for (const QStringView line : lines)
        cutter.feed(line.utf16(), line.utf16() + line.size(), sink);
    if (!cutter.finish(sink))
        return {};
    return std::move(sink.pieces);
}

ResplitSummary ResplitStream(QIODevice &source, const QString &sourcePath, int width, ResultWriter &out)
{
    StreamReader reader(source, sourcePath);
    const QByteArray head = source.peek(3);
    const ByteOrderMark mark = detectByteOrderMark(head);
    const auto rewind = [&] {
        if (!source.seek(mark.length))
            throw fileOpenError(sourcePath, source.errorString());
    };
    rewind();

    switch (mark.encoding) {
    case SourceEncoding::Utf16LE:
    case SourceEncoding::Utf16BE: {
        Pipeline<char16_t> pipeline(width, out);
        resplitUtf16(reader, mark.encoding == SourceEncoding::Utf16LE, pipeline);
        return pipeline.finish();
    }
    case SourceEncoding::Utf8:
    case SourceEncoding::Unmarked: {
        {
            Pipeline<char> pipeline(width, out);
            if (resplitUtf8(reader, pipeline) == Outcome::Done)
                return pipeline.finish();
        }
        if (mark.encoding == SourceEncoding::Utf8)
            throw Error(encodingErrorMessage());
        out.discard();
        rewind();
        Pipeline<char> pipeline(width, out);
        resplitGb18030(reader, pipeline);
        return pipeline.finish();
    }
    }
    Q_UNREACHABLE();
}

} // namespace vellomar
