#pragma once

#include "core/base/Buffers.h"
#include "core/base/ByteSource.h"
#include "core/base/Messages.h"
#include "core/decode/ChunkPipe.h"
#include "core/decode/Encoding.h"
#include "core/decode/SourceDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vellomar {

// A source pushed to the engine in slices, in order, by a caller that cannot wait
// for a read in the middle of the work: a page's worker, whose reads are answered
// between two calls into the engine. The same rule as decodeSource() and the same
// text to the consumer; where decodeSource() would go back to the source's start,
// it reads again what it still holds of it, from the start (a source found not to be
// UTF-8 in its first chunk, or a short one found so at its end), or else push() or
// end() ask for the source again from its start.
template <SourceJob Job>
class PushedSource
{
public:
    using Consumer = decltype(std::declval<Job &>().make(TextEncoding::Utf8));
    using Result = decltype(std::declval<Consumer &>().finish());

    PushedSource(Job &job, ReadAs readAs, std::int64_t size)
        : m_job(job)
        , m_readAs(readAs)
        , m_bytes(size)
    {
        m_chunk.data = makeForOverwrite<char[]>(size_t(3 * (detail::SourceChunkSize + 4)));
    }

    // Takes the next `size` bytes of the source, and decodes what it can of them; the
    // bytes need not stay. Returns false when the source is to be pushed again from
    // its start.
    bool push(const char *bytes, std::size_t size)
    {
        m_bytes.take(bytes, size);
        if (!decode(false))
            return false;
        m_bytes.hold();
        return true;
    }

    // The source has ended: decodes the rest and returns what the consumer's finish()
    // gives, or nothing when the source is to be pushed again from its start.
    std::optional<Result> end()
    {
        if (!decode(true))
            return std::nullopt;
        if (m_onInvalid == detail::OnInvalidUtf8::Judge && !detail::countsAsUtf8(m_faults)
            && (!fromStart() || !decode(true)))
            return std::nullopt;
        auto result = m_consumer->finish();
        result.replacedSequences = m_faults.invalid;
        return result;
    }

private:
    // The bytes pushed and not yet read: those held from the slices before, then
    // the current slice. A chunk is read only when a whole one is there, or at the end.
    // The first KeptFromStart bytes of the source stay once read, so that a source
    // found not to be UTF-8 early, or a short one at its end, is read again from here.
    class Bytes final : public ByteSource
    {
    public:
        static constexpr std::size_t KeptFromStart = std::size_t(16) << 20;

        explicit Bytes(std::int64_t size)
            : m_size(size)
        {
        }
        void take(const char *bytes, std::size_t size) { m_slice = m_wholeSlice = {bytes, size}; }
        // Keeps the rest of the slice before the next one, and what was read of it too
        // while the source's start is kept.
        void hold()
        {
            const std::size_t readOfSlice = m_wholeSlice.size() - m_slice.size();
            if (m_fromStart && m_held.size() + m_wholeSlice.size() <= KeptFromStart) {
                m_held.append(m_wholeSlice);
                m_heldAt += readOfSlice;
            } else {
                m_fromStart = m_fromStart && m_heldAt == 0 && readOfSlice == 0;
                m_held.erase(0, m_heldAt);
                m_held.append(m_slice);
                m_heldAt = 0;
            }
            m_slice = m_wholeSlice = {};
        }
        // Whether everything from the source's start is still here.
        bool fromStart() const { return m_fromStart; }
        std::size_t available() const { return m_held.size() - m_heldAt + m_slice.size(); }

        std::size_t read(char *to, std::size_t size) override
        {
            const std::size_t fromHeld = std::min(size, m_held.size() - m_heldAt);
            std::memcpy(to, m_held.data() + m_heldAt, fromHeld);
            m_heldAt += fromHeld;
            const std::size_t fromSlice = std::min(size - fromHeld, m_slice.size());
            if (fromSlice != 0) // an empty slice may have no bytes at all
                std::memcpy(to + fromHeld, m_slice.data(), fromSlice);
            m_slice.remove_prefix(fromSlice);
            return fromHeld + fromSlice;
        }
        // Back to the source's start: read again from here where it is all here, else
        // nothing is, until the source is pushed again from its start.
        void rewind() override
        {
            m_heldAt = 0;
            if (m_fromStart) {
                m_slice = m_wholeSlice;
                return;
            }
            m_held.clear();
            m_slice = m_wholeSlice = {};
            m_fromStart = true;
        }
        std::int64_t size() const override { return m_size; }

    private:
        std::int64_t m_size;
        std::string m_held;
        std::size_t m_heldAt = 0;
        std::string_view m_slice;      // the current slice's bytes not yet read
        std::string_view m_wholeSlice; // the current slice
        bool m_fromStart = true;
    };

    // Makes a consumer in its place: a consumer need not move.
    template <typename Make>
    struct MadeBy
    {
        Make make;
        operator Consumer() { return make(); }
    };
    template <typename Make>
    static MadeBy<Make> madeBy(Make make)
    {
        return {std::move(make)};
    }

    // Decodes every whole chunk there is, or, at the end, all; false when the source
    // proved not to be UTF-8 and is to be read again.
    bool decode(bool ended)
    {
        try {
            if (!m_make) {
                if (!ended && m_bytes.available() < 4) // where a mark would be
                    return true;
                const detail::Reading reading = detail::startReading(m_reader, m_readAs);
                m_onInvalid = reading.onInvalid;
                m_consumer.emplace(madeBy([&] { return m_job.make(reading.encoding); }));
                m_make.emplace(m_reader, reading, m_faults, m_bytes.size());
            }
            while (ended || m_bytes.available() >= std::size_t(detail::SourceChunkSize)) {
                if (!(*m_make)(m_chunk))
                    break;
                m_consumer->feed(m_chunk.data.get(), m_chunk.data.get() + m_chunk.size);
            }
            return true;
        } catch (const detail::NotUtf8 &) {
            return fromStart() && decode(ended);
        }
    }

    // An unmarked source that is not UTF-8 is GB18030, read again from its start:
    // from what is here, when all of it is (true), else as pushed again.
    bool fromStart()
    {
        if (m_onInvalid == detail::OnInvalidUtf8::Stop)
            throw Error(messages::notMappable());
        const bool here = m_bytes.fromStart();
        m_make.reset();
        m_consumer.reset();
        m_job.restart();
        m_faults = {};
        m_reader.rewind();
        m_readAs = ReadAs::Gb18030;
        m_onInvalid = detail::OnInvalidUtf8::Replace;
        return here;
    }

    Job &m_job;
    ReadAs m_readAs;
    Bytes m_bytes;
    detail::SourceReader m_reader{m_bytes};
    Utf8Faults m_faults;
    detail::OnInvalidUtf8 m_onInvalid = detail::OnInvalidUtf8::Replace;
    std::optional<Consumer> m_consumer;
    std::optional<detail::ChunkMaker> m_make;
    Chunk m_chunk;
};

} // namespace vellomar
