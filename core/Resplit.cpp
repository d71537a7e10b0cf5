#include "Resplit.h"

#include "ChunkPipe.h"
#include "Error.h"
#include "Gb18030.h"
#include "LineCutter.h"
#include "LineScanner.h"
#include "ResultFile.h"
#include "SourceText.h"
#include "Utf8.h"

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
    std::vector<Unit> m_gathered;
};

constexpr qsizetype ChunkSize = StreamChunkSize;

template <typename Unit>
void runPipe(qsizetype capacity, typename ChunkPipe<Unit>::Maker make, Pipeline<Unit> &pipeline)
{
    ChunkPipe<Unit> pipe(capacity, std::move(make));
    while (const Chunk<Unit> *chunk = pipe.next())
        pipeline.feed(chunk->data.data(), chunk->data.data() + chunk->size);
}

// Reads the source into `to`, behind `carry` bytes kept from the last read.
class SourceReader
{
public:
    SourceReader(QIODevice &source, const QString &path)
        : m_source(source)
        , m_path(path)
    {
    }

    // Returns the bytes now at `to`; `last` tells that the source has ended.
    qsizetype read(char *to, qsizetype carry, bool &last)
    {
        std::memcpy(to, m_carried, size_t(carry));
        const qint64 n = m_source.read(to + carry, ChunkSize);
        if (n < 0)
            throw fileOpenError(m_path, m_source.errorString());
        last = n == 0;
        return carry + n;
    }

    // Keeps the bytes [from, end) for the next read.
    qsizetype keep(const char *from, const char *end)
    {
        std::memcpy(m_carried, from, size_t(end - from));
        return end - from;
    }

private:
    QIODevice &m_source;
    const QString &m_path;
    char m_carried[4];
};

struct NotUtf8
{
};

// UTF-8 is checked and passed on as it is, whole sequences only.
void resplitUtf8(SourceReader &reader, Pipeline<char> &pipeline)
{
    qsizetype carry = 0;
    bool last = false;
    runPipe<char>(ChunkSize + 4, [&](Chunk<char> &chunk) {
        if (last)
            return false;
        char *begin = chunk.data.data();
        const qsizetype size = reader.read(begin, carry, last);
        bool invalid = false;
        const char *valid = validUtf8Prefix(begin, begin + size, invalid);
        if (invalid || (last && valid != begin + size))
            throw NotUtf8{};
        carry = reader.keep(valid, begin + size);
        chunk.size = valid - begin;
        return true;
    }, pipeline);
}

void resplitGb18030(SourceReader &reader, Pipeline<char> &pipeline)
{
    std::vector<char> bytes(ChunkSize + 4);
    qsizetype carry = 0;
    bool last = false;
    runPipe<char>(3 * (ChunkSize + 4), [&](Chunk<char> &chunk) {
        if (last)
            return false;
        const qsizetype size = reader.read(bytes.data(), carry, last);
        const char *stop = gb18030ToUtf8(bytes.data(), bytes.data() + size, last, chunk.data.data(), chunk.size);
        carry = reader.keep(stop, bytes.data() + size);
        return true;
    }, pipeline);
}

void resplitUtf16(SourceReader &reader, bool littleEndian, Pipeline<char16_t> &pipeline)
{
    std::vector<char> bytes(ChunkSize + 4);
    qsizetype carry = 0;
    qint64 total = 0;
    bool last = false;
    runPipe<char16_t>(ChunkSize / 2 + 2, [&](Chunk<char16_t> &chunk) {
        if (last)
            return false;
        const qsizetype size = reader.read(bytes.data(), carry, last);
        total += size - carry;
        if (last && total == 1)
            throw Error(encodingErrorMessage());
        chunk.size = size / 2;
        utf16FromBytes(bytes.data(), chunk.size, littleEndian, chunk.data.data());
        carry = reader.keep(bytes.data() + size - size % 2, bytes.data() + size); // an odd final byte is ignored
        return true;
    }, pipeline);
}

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

ResplitSummary ResplitStream(QIODevice &source, const QString &sourcePath, int width, ResultWriter &out)
{
    SourceReader reader(source, sourcePath);
    if (!source.seek(0))
        throw fileOpenError(sourcePath, source.errorString());
    const ByteOrderMark mark = detectByteOrderMark(source.peek(3));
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
    case SourceEncoding::Unmarked:
        try {
            Pipeline<char> pipeline(width, out);
            resplitUtf8(reader, pipeline);
            return pipeline.finish();
        } catch (const NotUtf8 &) {
            if (mark.encoding == SourceEncoding::Utf8)
                throw Error(encodingErrorMessage());
        }
        out.discard();
        rewind();
        Pipeline<char> pipeline(width, out);
        resplitGb18030(reader, pipeline);
        return pipeline.finish();
    }
    Q_UNREACHABLE();
}

} // namespace vellomar
