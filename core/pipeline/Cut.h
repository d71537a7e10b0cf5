#pragma once

#include "core/base/ByteSource.h"
#include "core/base/Progress.h"
#include "core/cut/CutOutput.h"
#include "core/cut/CutPipeline.h"
#include "core/decode/PushedSource.h"
#include "core/decode/SourceDecoder.h"
#include "core/pipeline/CutJob.h"
#include "core/pipeline/ResultForm.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The door into the engine: every front end describes a job (CutJob.h) and calls
// one of these. A source is either bytes to decode (a file, a pipe, a browser's
// file) or a text already held as UTF-8 in parts (an editor's two gap halves, a
// page's chunks); the result goes to any CutOutput.

namespace vellomar {

// Whether this build cuts by every rule: one without ICU (a WebAssembly build) cuts
// by UTF-16 units and characters, without the punctuation rule, and refuses the rest.
bool cutsByEveryRule();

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
class PushedCut
{
public:
    PushedCut(const CutJob &job, Out &out, std::int64_t size)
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

// How a text held in parts ends its lines: as any text does (CR LF, a lone CR, a lone
// LF), or as the window's text area holds it, whose own line ends are CR LF and where
// a lone LF is a display break inside a long line, passed over as if it were not there.
enum class LoneLf { EndsALine, IsADisplayBreak };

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

// At most how many bytes the cut of a text held in parts writes in UTF-8 with CR LF,
// and close to it: room for the result can be set aside at once.
std::ptrdiff_t cutSizeBound(std::span<const std::string_view> parts, const CutJob &job);

// A result kept in memory.
struct CutText
{
    std::string bytes; // in the job's form
    std::int64_t pieces = 0;
};

// Cuts a text held in parts into memory, in the job's form; `readFrom` is what the
// text was read from, for a result in the source's encoding.
CutText cutText(std::span<const std::string_view> parts, const CutJob &job, Progress *progress = nullptr,
                TextEncoding readFrom = TextEncoding::Utf8);
CutText cutText(std::string_view text, const CutJob &job, Progress *progress = nullptr,
                TextEncoding readFrom = TextEncoding::Utf8);

} // namespace vellomar
