#pragma once

#include "core/base/Buffers.h"
#include "core/base/ByteSource.h"
#include "core/base/Messages.h"
#include "core/base/Progress.h"
#include "core/base/Utf8Bytes.h"
#include "core/decode/ChunkPipe.h"
#include "core/decode/Encoding.h"
#include "core/decode/Gb18030.h"
#include "core/decode/Utf16.h"
#include "core/decode/Utf8.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Reading a source stream as text, in bounded memory: the encoding rule applied to a
// stream, shared by every reader of sources.

namespace vellomar {

namespace detail {

// How much of the source is read at a time: small enough to stay in the processor's
// cache on its way through, large enough that the two threads seldom wait on each
// other (256 KiB measured faster than 64 KiB and 1 MiB).
// The fuzzing build makes it tiny, so that short inputs cross many chunk boundaries.
#ifdef VELLOMAR_SOURCE_CHUNK_SIZE
inline constexpr std::ptrdiff_t SourceChunkSize = VELLOMAR_SOURCE_CHUNK_SIZE;
static_assert(SourceChunkSize >= 4, "a chunk holds at least one whole sequence");
#else
inline constexpr std::ptrdiff_t SourceChunkSize = 1 << 18;
#endif

// Reads a source in chunks, each behind the bytes kept from the one before: the
// start of a sequence that a chunk cut off, or the first bytes, read early to look
// for a mark.
class SourceReader
{
public:
    explicit SourceReader(ByteSource &source)
        : m_source(source)
    {
    }

    // Up to the first 4 bytes, which stay to be read: where a mark would be.
    std::string_view head()
    {
        while (m_keptSize < HeadSize && !m_ended) {
            const std::size_t n = m_source.read(m_kept + m_keptSize, size_t(HeadSize - m_keptSize));
            m_ended = n == 0;
            m_keptSize += std::ptrdiff_t(n);
            m_read += std::int64_t(n);
        }
        return {m_kept, size_t(m_keptSize)};
    }

    // Passes over the first `n` bytes of head().
    void skip(std::ptrdiff_t n)
    {
        std::memmove(m_kept, m_kept + n, size_t(m_keptSize - n));
        m_keptSize -= n;
    }

    // Puts the bytes kept, then up to a chunk more, at `to`; returns how many are
    // there. `last` tells that the source has ended.
    std::ptrdiff_t read(char *to, bool &last)
    {
        std::memcpy(to, m_kept, size_t(m_keptSize));
        std::size_t n = 0;
        if (!m_ended) {
            n = m_source.read(to + m_keptSize, size_t(SourceChunkSize));
            m_ended = n == 0;
            m_read += std::int64_t(n);
        }
        last = m_ended;
        const std::ptrdiff_t size = m_keptSize + std::ptrdiff_t(n);
        m_keptSize = 0;
        return size;
    }

    // Keeps the bytes [from, end), at most 4, for the next read; returns how many.
    std::ptrdiff_t keep(const char *from, const char *end)
    {
        m_keptSize = end - from;
        std::memcpy(m_kept, from, size_t(m_keptSize));
        return m_keptSize;
    }

    // The bytes read from the source so far, those kept included.
    std::int64_t position() const { return m_read; }

    // Whether the source tells a size that one chunk holds.
    bool fitsOneChunk() const
    {
        const std::int64_t size = m_source.size();
        return size > 0 && size <= SourceChunkSize;
    }

    // Back to the source's start.
    void rewind()
    {
        m_source.rewind();
        m_keptSize = 0;
        m_read = 0;
        m_ended = false;
    }

private:
    static constexpr std::ptrdiff_t HeadSize = 4;
    ByteSource &m_source;
    char m_kept[8];
    std::ptrdiff_t m_keptSize = 0;
    std::int64_t m_read = 0;
    bool m_ended = false;
};

struct NotUtf8
{
};

// The room of a chunk made on the calling thread, kept there for the next source:
// taken, and given back when done.
inline std::unique_ptr<char[]> &keptRoom()
{
    thread_local std::unique_ptr<char[]> room;
    return room;
}

// Decoded chunks are made on a second thread, a few ahead of the consumer; for a
// source that fits one chunk, on this thread, as a second would only cost its start
// (a batch of small files).
// A WebAssembly build without threads makes every chunk on this one.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool DecodeAhead = false;
#else
inline constexpr bool DecodeAhead = true;
#endif

template <typename Consumer>
void runPipe(std::ptrdiff_t capacity, ChunkPipe::Maker make, Consumer &consumer, Progress *progress, bool fitsOneChunk)
{
    if (fitsOneChunk || !DecodeAhead) {
        static_assert(3 * (SourceChunkSize + 4) >= 3 * (SourceChunkSize / 2 + 2));
        Chunk chunk;
        chunk.data = keptRoom() ? std::move(keptRoom()) : makeForOverwrite<char[]>(size_t(3 * (SourceChunkSize + 4)));
        while (make(chunk)) {
            consumer.feed(chunk.data.get(), chunk.data.get() + chunk.size);
            reportProgress(progress, chunk.sourceEnd);
        }
        keptRoom() = std::move(chunk.data);
        return;
    }
    ChunkPipe pipe(capacity, std::move(make));
    while (Chunk *chunk = pipe.next()) {
        consumer.feed(chunk->data.get(), chunk->data.get() + chunk->size);
        reportProgress(progress, chunk->sourceEnd);
    }
}

// What to do with a fault in UTF-8.
enum class OnInvalidUtf8 {
    Stop,    // the text is not UTF-8: throw NotUtf8
    Judge,   // replace it, but throw NotUtf8 as soon as the text can no longer count as UTF-8
    Replace, // replace it by U+FFFD
};

// Whether a text with these faults still counts as UTF-8: its only fault is a
// sequence cut off at its very end, or it has at most one fault for each thousand
// valid multi-byte sequences. `unread` bytes may still add sequences.
inline bool countsAsUtf8(const Utf8Faults &faults, std::int64_t unread = 0)
{
    return faults.invalid == 0 || (faults.invalid == 1 && faults.cutOffAtEnd)
        || faults.invalid * 1000 <= faults.multiByte + unread / 2;
}

// The UTF-8 check of a chunk of whole sequences (or the source's last): what
// `onInvalid` says is done with faults, and `faults` counts them.
class Utf8ChunkCheck
{
public:
    Utf8ChunkCheck(OnInvalidUtf8 onInvalid, Utf8Faults &faults, std::int64_t sourceSize)
        : m_faulty(makeForOverwrite<char[]>(size_t(SourceChunkSize + 4)))
        , m_onInvalid(onInvalid)
        , m_faults(faults)
        , m_sourceSize(sourceSize)
    {
    }

    void operator()(Chunk &chunk)
    {
        char *begin = chunk.data.get();
        bool invalid = false;
        std::int64_t multiByte = 0;
        if (validUtf8Prefix(begin, begin + chunk.size, invalid, multiByte) == begin + chunk.size) {
            m_faults.multiByte += multiByte;
        } else {
            if (m_onInvalid == OnInvalidUtf8::Stop)
                throw NotUtf8{};
            std::memcpy(m_faulty.get(), begin, size_t(chunk.size));
            char *out = begin;
            // Only the source's last chunk can end in a sequence cut off.
            replaceInvalidUtf8(m_faulty.get(), m_faulty.get() + chunk.size, true, out, m_faults);
            chunk.size = out - begin;
        }
        // Judged early only where the source tells its size: some (/proc's, some FUSE
        // file systems') report 0 and are judged once read whole.
        if (m_onInvalid == OnInvalidUtf8::Judge && m_sourceSize > 0
            && !countsAsUtf8(m_faults, std::max<std::int64_t>(0, m_sourceSize - chunk.sourceEnd)))
            throw NotUtf8{};
    }

private:
    std::unique_ptr<char[]> m_faulty; // a chunk's bytes, while its faults are replaced
    OnInvalidUtf8 m_onInvalid;
    Utf8Faults &m_faults;
    std::int64_t m_sourceSize;
};

// The encoding a source is read in, and for UTF-8 what is done with its faults.
struct Reading
{
    TextEncoding encoding = TextEncoding::Utf8;
    OnInvalidUtf8 onInvalid = OnInvalidUtf8::Replace;
};

// How a source read by the rule (ReadAs::Auto) is read, by its mark.
inline Reading readingByMark(SourceEncoding mark)
{
    switch (mark) {
    case SourceEncoding::Utf16LE:
        return {TextEncoding::Utf16LE};
    case SourceEncoding::Utf16BE:
        return {TextEncoding::Utf16BE};
    case SourceEncoding::Utf8:
        return {TextEncoding::Utf8, OnInvalidUtf8::Stop};
    case SourceEncoding::Unmarked:
        return {TextEncoding::Utf8, OnInvalidUtf8::Judge};
    }
    std::abort(); // every encoding is handled above
}

// The encoding rule: which encoding a source is read in, from its first bytes and what
// it is to be read as. Passes over the mark of that encoding.
inline Reading startReading(SourceReader &reader, ReadAs readAs)
{
    const ByteOrderMark mark = detectByteOrderMark(reader.head());
    const auto skipMarkOf = [&](SourceEncoding encoding) {
        if (mark.encoding == encoding)
            reader.skip(mark.length);
    };
    switch (readAs) {
    case ReadAs::Utf8:
        skipMarkOf(SourceEncoding::Utf8);
        return {TextEncoding::Utf8, OnInvalidUtf8::Replace};
    case ReadAs::Gb18030:
        if (reader.head() == Gb18030Mark)
            reader.skip(std::ptrdiff_t(Gb18030Mark.size()));
        return {TextEncoding::Gb18030};
    case ReadAs::Utf16LE:
        skipMarkOf(SourceEncoding::Utf16LE);
        return {TextEncoding::Utf16LE};
    case ReadAs::Utf16BE:
        skipMarkOf(SourceEncoding::Utf16BE);
        return {TextEncoding::Utf16BE};
    case ReadAs::Auto:
        break;
    }
    reader.skip(mark.length);
    return readingByMark(mark.encoding);
}

// The encoding the rule above reads a source in, as far as its first bytes `head`
// tell (`size` bytes in all): a guess, for an unmarked source's later bytes may turn
// it. The head is judged as if the rest were like it; a sequence cut off where the
// head ends, before the source's end, is no fault.
inline TextEncoding likelyEncodingOf(std::string_view head, std::int64_t size)
{
    const Reading reading = readingByMark(detectByteOrderMark(head).encoding);
    if (reading.onInvalid != OnInvalidUtf8::Judge)
        return reading.encoding;
    Utf8Faults faults;
    std::string replaced(3 * head.size(), '\0');
    char *out = replaced.data();
    replaceInvalidUtf8(head.data(), head.data() + head.size(), std::int64_t(head.size()) >= size, out, faults);
    return countsAsUtf8(faults) ? TextEncoding::Utf8 : TextEncoding::Gb18030;
}

// Makes the chunks of a source's text as valid UTF-8, read from `reader` in the
// reading's encoding: each call fills one from the next read and returns false
// at the end.
// - UTF-8 is checked and passed on as it is, whole sequences only; `faults` counts
//   its faults.
// - UTF-16 becomes UTF-8 here, on the reading thread. A pair always comes whole: the
//   high half at the end of a read waits for the next one. A half without its other
//   half becomes U+FFFD.
class ChunkMaker
{
public:
    ChunkMaker(SourceReader &reader, Reading reading, Utf8Faults &faults, std::int64_t sourceSize)
        : m_reader(reader)
        , m_encoding(reading.encoding)
    {
        if (m_encoding == TextEncoding::Utf8)
            m_check.emplace(reading.onInvalid, faults, sourceSize);
        else
            m_bytes = makeForOverwrite<char[]>(size_t(SourceChunkSize + 4));
    }

    // The room a chunk needs.
    std::ptrdiff_t capacity() const
    {
        // UTF-8: each byte of a chunk may become U+FFFD.
        return m_encoding == TextEncoding::Utf16LE || m_encoding == TextEncoding::Utf16BE
            ? 3 * (SourceChunkSize / 2 + 2)
            : 3 * (SourceChunkSize + 4);
    }

    bool operator()(Chunk &chunk)
    {
        if (m_last)
            return false;
        switch (m_encoding) {
        case TextEncoding::Utf8:
            makeUtf8(chunk);
            break;
        case TextEncoding::Gb18030:
            makeGb18030(chunk);
            break;
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            makeUtf16(chunk, m_encoding == TextEncoding::Utf16LE);
            break;
        }
        return true;
    }

private:
    void makeUtf8(Chunk &chunk)
    {
        char *begin = chunk.data.get();
        const std::ptrdiff_t size = m_reader.read(begin, m_last);
        const char *whole = m_last ? begin + size : wholeSequencesEnd(begin, begin + size);
        const std::ptrdiff_t carry = m_reader.keep(whole, begin + size);
        chunk.size = whole - begin;
        chunk.sourceEnd = m_reader.position() - carry;
        (*m_check)(chunk);
    }

    void makeGb18030(Chunk &chunk)
    {
        const std::ptrdiff_t size = m_reader.read(m_bytes.get(), m_last);
        const char *stop = gb18030ToUtf8(m_bytes.get(), m_bytes.get() + size, m_last, chunk.data.get(), chunk.size);
        m_reader.keep(stop, m_bytes.get() + size);
        chunk.sourceEnd = m_reader.position();
    }

    void makeUtf16(Chunk &chunk, bool littleEndian)
    {
        const std::ptrdiff_t size = m_reader.read(m_bytes.get(), m_last);
        std::ptrdiff_t count = size / 2; // an odd final byte is ignored
        if (!m_last && count > 0) {
            const char *lastUnit = m_bytes.get() + 2 * (count - 1);
            const auto high = static_cast<unsigned char>(lastUnit[littleEndian ? 1 : 0]);
            if ((high & 0xFC) == 0xD8) // the high half of a pair waits for its other half
                --count;
        }
        char *end = utf16ToUtf8(m_bytes.get(), count, littleEndian, chunk.data.get());
        chunk.size = end - chunk.data.get();
        m_reader.keep(m_bytes.get() + 2 * count, m_bytes.get() + (m_last ? 2 * count : size));
        chunk.sourceEnd = m_reader.position();
    }

    SourceReader &m_reader;
    TextEncoding m_encoding;
    std::optional<Utf8ChunkCheck> m_check; // for UTF-8
    std::unique_ptr<char[]> m_bytes;       // the bytes read, for the other encodings
    bool m_last = false;
};

} // namespace detail

// What decodeSource() hands a source's text to: feed(begin, end) for each
// stretch of whole characters, then finish(), whose result is given the count of
// invalid sequences read as U+FFFD.
template <typename Result>
concept CountsReplacedSequences = requires(Result result)
{
    result.replacedSequences = std::int64_t{};
};

template <typename T>
concept TextConsumer = requires(T &consumer, const char *p)
{
    consumer.feed(p, p);
    {
        consumer.finish()
        } -> CountsReplacedSequences;
};

// Makes the consumer for a source read in the encoding it is told, and drops what
// one received before an unmarked source proved not to be UTF-8, when it is read
// again as GB18030.
template <typename T>
concept SourceJob = requires(T &job, TextEncoding encoding)
{
    {
        job.make(encoding)
        } -> TextConsumer;
    job.restart();
};

// Reads `source` from its start and hands its text, without the mark, as valid UTF-8
// to a consumer that `job` makes. Returns what the consumer's finish() gives, with
// its replacedSequences set.
//
// With ReadAs::Auto an unmarked source may be read twice: `source` must then be able
// to go back to its start. With an encoding given, it is read once, and a mark of
// that encoding is skipped.
template <SourceJob Job>
auto decodeSource(ByteSource &source, Job &job, Progress *progress, ReadAs readAs = ReadAs::Auto)
{
    detail::SourceReader reader(source);
    if (progress)
        progress->startStage(source.size());
    Utf8Faults faults;
    const auto readAll = [&](detail::Reading reading) {
        auto consumer = job.make(reading.encoding);
        detail::ChunkMaker make(reader, reading, faults, source.size());
        detail::runPipe(make.capacity(), std::ref(make), consumer, progress, reader.fitsOneChunk());
        if (reading.onInvalid == detail::OnInvalidUtf8::Judge && !detail::countsAsUtf8(faults))
            throw detail::NotUtf8{};
        auto result = consumer.finish();
        result.replacedSequences = faults.invalid;
        return result;
    };
    const detail::Reading reading = detail::startReading(reader, readAs);
    try {
        return readAll(reading);
    } catch (const detail::NotUtf8 &) {
        if (reading.onInvalid == detail::OnInvalidUtf8::Stop)
            throw Error(messages::notMappable());
    }
    // An unmarked source that is not UTF-8 is GB18030.
    job.restart();
    faults = {};
    reader.rewind();
    return readAll(detail::startReading(reader, ReadAs::Gb18030));
}

} // namespace vellomar
