// The engine's door for the page: the worker (web/worker.js) describes a job and
// pushes a browser's file to it in slices, as the page reads them, or hands it a
// typed text; the result goes back to it in chunks as it is made. Everything runs on
// the worker's thread, so the calls into JavaScript are plain synchronous calls.

#include "core/base/IntegerConversion.h"
#include "core/pipeline/Cut.h"
#include "core/pipeline/JobOptions.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

using namespace vellomar;

namespace {

// What worker.js puts on the module. Sizes go as doubles, as they do everywhere here.
// clang-format off
EM_JS(void, writeResult, (const char *bytes, double size), {
    Module.vellomarWriteResult(bytes, size);
});
EM_JS(void, discardResult, (), {
    Module.vellomarDiscardResult();
});
// clang-format on

// The result, handed to the worker in chunks of about 8 MiB: each is a call to the
// browser's own process there, which costs more than the bytes.
class ResultChunks final : public ResultSink
{
public:
    void write(std::string_view bytes) override { writeResult(bytes.data(), double(bytes.size())); }
    void discard() override { discardResult(); }
    std::size_t blockSize() const override { return std::size_t(8) << 20; }
};

// What the last call found.
struct Outcome
{
    CutSummary summary;
    TextEncoding readFrom = TextEncoding::Utf8;
    std::string error;
} outcome;

// The job the page described last (vellomar_new_job, vellomar_set_option), for the
// cuts that follow.
CutJob described;

// The cut of a file under way, pushed to it slice by slice.
struct FileCut
{
    FileCut(const CutJob &job, std::int64_t size)
        : cut(job, chunks, size)
    {
    }
    ResultChunks chunks;
    PushedCut cut;
    std::string room; // the slice being pushed
};
std::unique_ptr<FileCut> fileCut;

// What vellomar_push() and vellomar_end() return.
enum Pushed { More = 0, Failed = 1, FromStart = 2 };

template <typename Work>
int run(Work &&work)
{
    outcome = {};
    try {
        work();
        return 0;
    } catch (const Error &e) {
        outcome.error = e.message();
    } catch (const std::bad_alloc &) {
        outcome.error = messages::outOfMemory();
    }
    return 1;
}

} // namespace

extern "C" {

// The options' table (JobOptions.h) as JSON, from which the page shows its choices
// and names the job's options.
EMSCRIPTEN_KEEPALIVE const char *vellomar_options()
{
    static const std::string json = jobOptionsJson();
    return json.c_str();
}

// Starts the description of a job, every option at its default.
EMSCRIPTEN_KEEPALIVE void vellomar_new_job()
{
    described = {};
}

// Sets the option `name` (its long name in the table) to `value`, as the CLI reads
// it; a flag is set whatever its value. The width is read as the window reads its
// box, and one below 1 is refused only for a text that is not blank, as there.
// Returns 0, or 1 with the message in vellomar_error().
EMSCRIPTEN_KEEPALIVE int vellomar_set_option(const char *name, const char *value)
{
    return run([&] {
        const JobOption *option = jobOption(name);
        if (!option)
            throw Error("unknown option '" + std::string(name) + "'");
        if (option->kind == OptionKind::Width) {
            option->set(described, parseInteger(value));
        } else if (const std::optional<std::string> wrong = setOption(*option, value, described)) {
            throw Error(*wrong);
        }
    });
}

// Starts the cut of a file of `size` bytes by the job described, which
// vellomar_push() and vellomar_end() then take. Returns 0, or 1 with the message in
// vellomar_error().
EMSCRIPTEN_KEEPALIVE int vellomar_start(double size)
{
    return run([&] {
        fileCut.reset();
        if (const std::optional<std::string> wrong = checkJobOptions(described))
            throw Error(*wrong);
        fileCut = std::make_unique<FileCut>(described, std::int64_t(size));
    });
}

// Room for a slice of `size` bytes of the file, for vellomar_push().
EMSCRIPTEN_KEEPALIVE char *vellomar_slice_room(double size)
{
    fileCut->room.resize(std::size_t(size));
    return fileCut->room.data();
}

// Takes the next slice of the file, `size` bytes put in vellomar_slice_room(). Returns
// Pushed::More, or FromStart when the file is to be pushed again from its start, or
// Failed with the message in vellomar_error().
EMSCRIPTEN_KEEPALIVE int vellomar_push(double size)
{
    int pushed = Pushed::More;
    const int failed = run([&] {
        if (!fileCut->cut.push(fileCut->room.data(), std::size_t(size)))
            pushed = Pushed::FromStart;
    });
    return failed != 0 ? Pushed::Failed : pushed;
}

// The end of the file: as vellomar_push(), and the summary for the calls below.
EMSCRIPTEN_KEEPALIVE int vellomar_end()
{
    int pushed = Pushed::More;
    const int failed = run([&] {
        const std::optional<CutSummary> summary = fileCut->cut.end();
        if (!summary) {
            pushed = Pushed::FromStart;
            return;
        }
        outcome.summary = *summary;
        outcome.readFrom = fileCut->cut.readFrom();
        fileCut.reset();
    });
    return failed != 0 ? Pushed::Failed : pushed;
}

// Ends the cut of a file that could not be read, with the message for it.
EMSCRIPTEN_KEEPALIVE void vellomar_unreadable()
{
    fileCut.reset();
    outcome = {};
    outcome.error = messages::sourceUnreadable();
}

// Cuts a text typed into the page, `size` bytes of UTF-8, by the job described.
EMSCRIPTEN_KEEPALIVE int vellomar_cut_text(const char *text, double size)
{
    return run([&] {
        if (const std::optional<std::string> wrong = checkJobOptions(described))
            throw Error(*wrong);
        const CutText cut = cutText(std::string_view(text, std::size_t(size)), described);
        outcome.summary.pieces = cut.pieces;
        if (!cut.bytes.empty())
            writeResult(cut.bytes.data(), double(cut.bytes.size()));
    });
}

EMSCRIPTEN_KEEPALIVE double vellomar_records()
{
    return double(outcome.summary.records);
}

EMSCRIPTEN_KEEPALIVE double vellomar_lines()
{
    return double(outcome.summary.pieces);
}

EMSCRIPTEN_KEEPALIVE double vellomar_replaced()
{
    return double(outcome.summary.replacedSequences);
}

// The encoding the source was read in, as the encoding option names it ("gb18030").
EMSCRIPTEN_KEEPALIVE const char *vellomar_read_from()
{
    return nameOfValue(*jobOption("encoding"), int(readAsFor(outcome.readFrom))).data();
}

// The encoding a file of `size` bytes is likely read in, by a look at its first
// `length` bytes, as the encoding option names it.
EMSCRIPTEN_KEEPALIVE const char *vellomar_likely_encoding(const char *head, double length, double size)
{
    const TextEncoding likely = likelyEncoding(std::string_view(head, std::size_t(length)), std::int64_t(size));
    return nameOfValue(*jobOption("encoding"), int(readAsFor(likely))).data();
}

EMSCRIPTEN_KEEPALIVE const char *vellomar_error()
{
    return outcome.error.c_str();
}

} // extern "C"
