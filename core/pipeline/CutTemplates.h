#pragma once

#include "core/base/Buffers.h"
#include "core/cut/CutOutput.h"
#include "core/cut/CutPipeline.h"
#include "core/decode/PushedSource.h"
#include "core/decode/SourceDecoder.h"
#include "core/pipeline/Cut.h"
#include "core/pipeline/FormedWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

// The door's calls as templates over any CutOutput, for the engine's own files and
// its tests: front ends call Cut.h and Files.h, which hand them a ResultSink.

namespace vellomar {

namespace detail {

// A source's cut as decodeSource() makes it: the pipeline for the encoding the source
// is read in, writing the job's form, and the result dropped when the source is read
// again.
template <CutOutput Out>
struct SourceCut
{
    const CutJob &job;
    Out &out;
    TextEncoding *readFrom = nullptr;
    std::optional<FormedWriter<Out>> formed;

    CutPipeline<FormedWriter<Out>> make(TextEncoding read)
    {
        if (readFrom)
            *readFrom = read;
        formed.emplace(out, job.form, read);
        return {job.width, *formed, job.rule};
    }
    void restart() { out.discard(); }
};

} // namespace detail

// Cuts a source's bytes into `out`, in bounded memory whatever their size. With
// ReadAs::Auto an unmarked source may be read twice (see decodeSource), so it must
// be able to go back to its start; with an encoding given it is read once, as it
// streams. With a `progress`, reports the bytes read and stops with Cancelled when
// asked to. `readFrom`, when given, gets the encoding the source was read in.
template <CutOutput Out>
CutSummary cutSource(ByteSource &source, const CutJob &job, Out &out, Progress *progress = nullptr,
                     TextEncoding *readFrom = nullptr)
{
    detail::SourceCut<Out> sourceCut{job, out, readFrom, {}};
    return decodeSource(source, sourceCut, progress, job.readAs);
}

// The same cut of a source of `size` bytes pushed to it in slices (PushedSource), for
// a front end whose reads are answered between two calls into the engine.
template <CutOutput Out>
class PushedCutInto
{
public:
    PushedCutInto(const CutJob &job, Out &out, std::int64_t size)
        : m_job(job)
        , m_cut{m_job, out, &m_readFrom, {}}
        , m_source(m_cut, job.readAs, size)
    {
    }

    // The next slice of the source; false when it is to be pushed again from its start.
    bool push(const char *bytes, std::size_t size) { return m_source.push(bytes, size); }
    // The end of the source: the summary, or nothing when it is to be pushed again.
    std::optional<CutSummary> end() { return m_source.end(); }
    // The encoding the source was read in.
    TextEncoding readFrom() const { return m_readFrom; }

private:
    CutJob m_job; // its own: the cut outlives the call that starts it
    TextEncoding m_readFrom = TextEncoding::Utf8;
    detail::SourceCut<Out> m_cut;
    PushedSource<detail::SourceCut<Out>> m_source;
};

// Hands a text held in parts to `feed` in slices of whole characters, as the cutters
// take them, so that the work can report to `progress` and stop between two.
void feedWholeCharacters(std::span<const std::string_view> parts, Progress *progress,
                         const std::function<void(const char *, const char *)> &feed);

namespace detail {

// Hands [p, end) on to `feed` without its display breaks; `last` is the byte before
// it, carried from slice to slice.
template <typename Feed>
void feedWithoutDisplayBreaks(const char *p, const char *end, char &last, Feed &feed)
{
    const char *segment = p;
    for (const char *at = p; at != end; ++at) {
        at = static_cast<const char *>(std::memchr(at, '\n', std::size_t(end - at)));
        if (!at)
            break;
        if ((at == p ? last : at[-1]) == '\r')
            continue;
        if (at != segment)
            feed(segment, at);
        segment = at + 1;
    }
    if (segment != end)
        feed(segment, end);
    if (p != end)
        last = end[-1];
}

} // namespace detail

// Cuts a text held in parts, one after the other, as UTF-8 (a character may be
// split between two parts) into `out`, in UTF-8 with CR LF, the form an editor
// holds it in. Its lines end as `loneLf` says. For a result in the job's form, `out`
// is a FormedWriter (ResultForm.h), as cutText() has it.
template <CutOutput Out>
CutSummary cutParts(std::span<const std::string_view> parts, const CutJob &job, Out &out, Progress *progress = nullptr,
                    LoneLf loneLf = LoneLf::EndsALine)
{
    CutPipeline<Out> pipeline(job.width, out, job.rule);
    const auto feed = [&pipeline](const char *p, const char *end) { pipeline.feed(p, end); };
    // Joined as one run, every line end goes, a display break with the rest: only the
    // paragraphs need them told apart.
    if (loneLf == LoneLf::EndsALine || !job.rule.keepsParagraphs()) {
        feedWholeCharacters(parts, progress, feed);
    } else {
        char last = 0;
        feedWholeCharacters(parts, progress, [&](const char *p, const char *end) {
            detail::feedWithoutDisplayBreaks(p, end, last, feed);
        });
    }
    return pipeline.finish();
}

// A CutOutput that hands what it is given on to a ResultSink, a block at a time.
class SinkOutput
{
public:
    explicit SinkOutput(ResultSink &sink)
        : m_sink(sink)
        , m_block(std::ptrdiff_t(std::max(sink.blockSize(), std::size_t(1))))
        , m_buffer(makeForOverwrite<char[]>(std::size_t(m_block + CutOutputMaxReserve)))
        , m_pos(m_buffer.get())
    {
    }

    // Short of a block, the buffer has room for what may be asked.
    char *reserve(std::ptrdiff_t) { return m_pos; }
    void advance(char *end)
    {
        m_pos = end;
        if (m_pos - m_buffer.get() >= m_block)
            flush();
    }
    void textIsNotBlank() { } // the sink takes blocks before it is known
    void discard()
    {
        m_pos = m_buffer.get();
        m_sink.discard();
    }
    // Hands on what is held: at the end of the cut.
    void flush()
    {
        if (m_pos != m_buffer.get())
            m_sink.write({m_buffer.get(), std::size_t(m_pos - m_buffer.get())});
        m_pos = m_buffer.get();
    }

private:
    ResultSink &m_sink;
    std::ptrdiff_t m_block;
    std::unique_ptr<char[]> m_buffer;
    char *m_pos;
};

static_assert(CutOutput<SinkOutput>);

} // namespace vellomar
