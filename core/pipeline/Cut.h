#pragma once

#include "core/base/Progress.h"
#include "core/cut/CutSummary.h"
#include "core/pipeline/CutJob.h"
#include "core/pipeline/ResultSink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The door into the engine: every front end describes a job (CutJob.h) and calls
// one of these, or a file job of Files.h. A source is either bytes to decode (a
// browser's file pushed in slices) or a text already held as UTF-8 in parts (an
// editor's two gap halves, a page's typed text); the result goes to a ResultSink or
// to memory.

namespace vellomar {

// Whether this build cuts by every rule: one without ICU (a WebAssembly build) cuts
// by UTF-16 units and characters, without the punctuation rule, and refuses the rest.
bool cutsByEveryRule();

// The cut of a source of `size` bytes pushed to it in slices, for a front end whose
// reads are answered between two calls into the engine. The result, in the job's
// form, goes to `out`; with ReadAs::Auto an unmarked source may be asked for again
// from its start (out is then told discard()), with an encoding given it is read once.
class PushedCut
{
public:
    PushedCut(const CutJob &job, ResultSink &out, std::int64_t size);
    ~PushedCut();
    PushedCut(const PushedCut &) = delete;
    PushedCut &operator=(const PushedCut &) = delete;

    // The next slice of the source; false when it is to be pushed again from its start.
    bool push(const char *bytes, std::size_t size);
    // The end of the source: the summary, the last of the result handed to `out`; or
    // nothing when the source is to be pushed again from its start.
    std::optional<CutSummary> end();
    // The encoding the source was read in.
    TextEncoding readFrom() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// How a text held in parts ends its lines: as any text does (CR LF, a lone CR, a lone
// LF), or as the window's text area holds it, whose own line ends are CR LF and where
// a lone LF is a display break inside a long line, passed over as if it were not there.
enum class LoneLf { EndsALine, IsADisplayBreak };

// At most how many bytes the cut of a text held in parts writes in UTF-8 with CR LF,
// and close to it: room for the result can be set aside at once.
std::ptrdiff_t cutSizeBound(std::span<const std::string_view> parts, const CutJob &job);

// A result kept in memory.
struct CutText
{
    std::string bytes; // in the job's form
    std::int64_t pieces = 0;
};

// Cuts a text held in parts, one after the other, as UTF-8 (a character may be
// split between two parts) into memory, in the job's form; `readFrom` is what the
// text was read from, for a result in the source's encoding.
CutText cutText(std::span<const std::string_view> parts, const CutJob &job, Progress *progress = nullptr,
                TextEncoding readFrom = TextEncoding::Utf8);
CutText cutText(std::string_view text, const CutJob &job, Progress *progress = nullptr,
                TextEncoding readFrom = TextEncoding::Utf8);

// The encoding a source of `size` bytes is likely read in, by the first of them
// (`head`, some KiB), as a cut of it decides: an unmarked source's later bytes may
// still turn UTF-8 to GB18030.
TextEncoding likelyEncoding(std::string_view head, std::int64_t size);

} // namespace vellomar
