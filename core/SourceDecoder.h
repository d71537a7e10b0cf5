#pragma once

#include "core/ChunkPipe.h"
#include "core/Error.h"
#include "core/Gb18030.h"
#include "core/Progress.h"
#include "core/SourceText.h"
#include "core/Utf8.h"

#include <QIODevice>
#include <QStringEncoder>
#include <QtEndian>

#include <cstring>
#include <vector>

// Reading a source stream as text, in bounded memory: the encoding rule applied to a
// stream, shared by every reader of sources.

namespace vellomar::detail {

// How much of the source is read at a time: small enough to stay in the processor's
// cache on its way through.
// The fuzzing build makes it tiny, so that short inputs cross many chunk boundaries.
#ifdef VELLOMAR_SOURCE_CHUNK_SIZE
inline constexpr qsizetype SourceChunkSize = VELLOMAR_SOURCE_CHUNK_SIZE;
static_assert(SourceChunkSize >= 4, "a chunk holds at least one whole sequence");
#else
inline constexpr qsizetype SourceChunkSize = 1 << 16;
#endif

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
        const qint64 n = m_source.read(to + carry, SourceChunkSize);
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

    qint64 position() const { return m_source.pos(); }

private:
    QIODevice &m_source;
    const QString &m_path;
    char m_carried[4];
};

struct NotUtf8
{
};

// Decoded chunks are made on a second thread, a few ahead of the consumer.
template <typename Unit, typename Consumer>
void runPipe(qsizetype capacity, typename ChunkPipe<Unit>::Maker make, Consumer &consumer, Progress *progress)
{
    ChunkPipe<Unit> pipe(capacity, std::move(make));
    while (const Chunk<Unit> *chunk = pipe.next()) {
        consumer.feed(chunk->data.data(), chunk->data.data() + chunk->size);
        reportProgress(progress, chunk->sourceEnd);
    }
}

// UTF-8 is checked and passed on as it is, whole sequences only.
template <typename Consumer>
void decodeUtf8(SourceReader &reader, Consumer &consumer, Progress *progress)
{
    qsizetype carry = 0;
    bool last = false;
    runPipe<char>(
        SourceChunkSize + 4,
        [&](Chunk<char> &chunk) {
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
            chunk.sourceEnd = reader.position();
            return true;
        },
        consumer, progress);
}

template <typename Consumer>
void decodeGb18030(SourceReader &reader, Consumer &consumer, Progress *progress)
{
    std::vector<char> bytes(SourceChunkSize + 4);
    qsizetype carry = 0;
    bool last = false;
    runPipe<char>(
        3 * (SourceChunkSize + 4),
        [&](Chunk<char> &chunk) {
            if (last)
                return false;
            const qsizetype size = reader.read(bytes.data(), carry, last);
            const char *stop = gb18030ToUtf8(bytes.data(), bytes.data() + size, last, chunk.data.data(), chunk.size);
            carry = reader.keep(stop, bytes.data() + size);
            chunk.sourceEnd = reader.position();
            return true;
        },
        consumer, progress);
}

// UTF-16 becomes UTF-8 here, on the reading thread. A pair always comes whole: the
// high half at the end of a read waits for the next one. A half without its other
// half becomes U+FFFD.
template <typename Consumer>
void decodeUtf16(SourceReader &reader, bool littleEndian, Consumer &consumer, Progress *progress)
{
    std::vector<char> bytes(SourceChunkSize + 4);
    std::vector<char16_t> units(SourceChunkSize / 2 + 2);
    QStringEncoder toUtf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    qsizetype carry = 0;
    qint64 total = 0;
    bool last = false;
    runPipe<char>(
        3 * (SourceChunkSize / 2 + 2),
        [&](Chunk<char> &chunk) {
            if (last)
                return false;
            const qsizetype size = reader.read(bytes.data(), carry, last);
            total += size - carry;
            if (last && total == 1)
                throw Error(encodingErrorMessage());
            qsizetype count = size / 2; // an odd final byte is ignored
            if (littleEndian)
                qFromLittleEndian<char16_t>(bytes.data(), count, units.data());
            else
                qFromBigEndian<char16_t>(bytes.data(), count, units.data());
            if (!last && count > 0 && QChar::isHighSurrogate(units[size_t(count - 1)]))
                --count;
            char *end = toUtf8.appendToBuffer(chunk.data.data(), QStringView(units.data(), count));
            chunk.size = end - chunk.data.data();
            carry = reader.keep(bytes.data() + 2 * count, bytes.data() + (last ? 2 * count : size));
            chunk.sourceEnd = reader.position();
            return true;
        },
        consumer, progress);
}

// Reads `source` from its start and hands its text, without the mark, to a consumer
// as valid UTF-8, in stretches of whole characters: consumer.feed(begin, end). `job`
// makes the consumer, as job.make(), and job.restart() drops what a consumer
// received before an unmarked source proved not to be UTF-8, when it is read again
// as GB18030. Returns what the consumer's finish() gives. `source` must be seekable.
template <typename Job>
auto decodeSourceStream(QIODevice &source, const QString &path, Job &job, Progress *progress)
{
    SourceReader reader(source, path);
    if (!source.seek(0))
        throw fileOpenError(path, source.errorString());
    if (progress)
        progress->startStage(source.size());
    const ByteOrderMark mark = detectByteOrderMark(source.peek(3));
    const auto rewind = [&] {
        if (!source.seek(mark.length))
            throw fileOpenError(path, source.errorString());
    };
    rewind();

    switch (mark.encoding) {
    case SourceEncoding::Utf16LE:
    case SourceEncoding::Utf16BE: {
        auto consumer = job.make();
        decodeUtf16(reader, mark.encoding == SourceEncoding::Utf16LE, consumer, progress);
        return consumer.finish();
    }
    case SourceEncoding::Utf8:
    case SourceEncoding::Unmarked:
        try {
            auto consumer = job.make();
            decodeUtf8(reader, consumer, progress);
            return consumer.finish();
        } catch (const NotUtf8 &) {
            if (mark.encoding == SourceEncoding::Utf8)
                throw Error(encodingErrorMessage());
        }
        job.restart();
        rewind();
        auto consumer = job.make();
        decodeGb18030(reader, consumer, progress);
        return consumer.finish();
    }
    Q_UNREACHABLE();
}

} // namespace vellomar::detail
