#pragma once

#include "core/base/ByteSource.h"
#include "core/base/Progress.h"
#include "core/pipeline/Cut.h"
#include "core/pipeline/CutJob.h"
#include "core/pipeline/LoadText.h"
#include "core/write/FileErrors.h"
#include "core/write/FileNames.h"
#ifdef _WIN32
#include "core/write/WideNames.h"
#endif

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The door's file side: sources and results that are files, the one place for what
// every program does with them around the engine. Names are bytes as FileNames.h
// holds them; messages are UTF-8.

namespace vellomar {

// What opening a source told of it.
struct SourceFacts
{
    bool regular = false;        // a regular file (standard input too, when it is one)
    unsigned permissions = 0666; // the bits a new result takes before the umask (resultPermissionsFor)
};

// The source at `path` ("-": standard input): a regular file read by its own
// handle; any other (a pipe, a device) copied first to the temporary folder when
// `seekable`, so that it can be read twice. With `regularOnly`, anything but a regular
// file is refused at once, before a named pipe holds the open until someone writes to
// it. Throws "Cannot open file" with the full path and reason.
std::unique_ptr<ByteSource> openSource(const std::string &path, bool seekable, SourceFacts *facts = nullptr,
                                       bool regularOnly = false);

// Whether `path` names a pipe, a device or a socket: a named pipe would hold the open
// until someone writes to it, and a device such as /dev/zero never ends, so a whole
// text is read from regular files only.
bool isStreamOrDevice(const std::string &path);

// Reads the regular file at `path` into its line-list form (see loadText); a pipe or
// a device is refused.
LoadedText loadTextFile(const std::string &path, Progress *progress = nullptr);

// One file's cut, as the CLI asks for it.
struct FileJob
{
    std::string source; // a path, or "-" for standard input
    CutJob job;
    // Empty: beside the source, named resultFileName() (standard output for standard
    // input); "-": standard output; else the file or stream the user named.
    std::string result;
    // Refuses a source that is not a regular file (standard input aside): one of many,
    // a named pipe or a device would hold the others up.
    bool regularOnly = false;
};

struct FileJobDone
{
    CutSummary summary;
    std::string resultName; // where the result went: a path, or "-"
};

// Cuts one source file into its result: the whole file job, in bounded memory. A
// result file is put in place in one step once whole, so a failed run leaves an
// earlier one as it was; it waits for the disk only as the system decides (a batch
// need not wait at each file). A source that is the file standard output writes to
// is refused when the result goes there. Throws a FileError that names the file, or
// an Error of the engine.
FileJobDone cutFile(const FileJob &file, Progress *progress = nullptr);

class ResultWriter;

// A text held in parts as UTF-8 (the window's text area), cut into a result file.
struct TextJob
{
    std::span<const std::string_view> parts; // the caller's, for the length of the call
    CutJob job;
    LoneLf loneLf = LoneLf::EndsALine;          // how the text ends its lines (Cut.h)
    TextEncoding readFrom = TextEncoding::Utf8; // what the text was read from, for a result in its encoding
    std::string source;                         // the file the text came from, "" for a typed one
    std::string result;                         // the result file's name
};

// A text job's result file: whole and waiting to replace an earlier one, or why it
// could not be written. Dropped uncommitted, it leaves nothing behind.
class PendingResult
{
public:
    PendingResult();
    PendingResult(std::unique_ptr<ResultWriter> file, std::optional<std::string> writeError);
    ~PendingResult();
    PendingResult(PendingResult &&) noexcept;
    PendingResult &operator=(PendingResult &&) noexcept;

    // Puts the result in place in one step; a failure is kept as writeError().
    void commit();
    // Why the result was not written, in UTF-8 and naming the file; none while all is well.
    const std::optional<std::string> &writeError() const { return m_writeError; }

private:
    std::unique_ptr<ResultWriter> m_file;
    std::optional<std::string> m_writeError;
};

struct TextJobDone
{
    CutSummary summary;
    PendingResult result;
};

// Cuts a text into its result file, in the job's form and beside its final name, and
// hands the cut text as it is made to `shown` in UTF-8 with CR LF (a text area's new
// document), so that the result is never held whole. The caller commits the result
// once it decides to keep the work (the user did not cancel); a result that cannot be
// written stops nothing: the text is cut and shown, and the failure kept. Its
// permission bits are those of `source` (resultPermissionsFor). Throws an Error of the
// engine, Cancelled among them.
TextJobDone cutTextToFile(const TextJob &text, ResultSink &shown, Progress *progress = nullptr);

// The permission bits a new result of the source at `path` takes, before the umask:
// the source's own, so that a result is never readable by more people than its
// source is; 0666 for standard input, a text of no file ("") or one that cannot be
// asked.
unsigned resultPermissionsFor(const std::string &path);

// Whether `path` names the file that standard output writes to: /dev/stdout, its
// descriptor's name, or that file by its own name.
bool namesStandardOutput(const std::string &path);

// Whether a failure's message says it was for want of a descriptor, of memory or of
// a thread: one that may pass once fewer files are under way.
bool isForWantOfResources(std::string_view message);

// Set up once, first in main(), for the file side's guards: which descriptors the
// process was given (a name of one opened later is refused rather than written to).
void noteStartingState();

// Removes the temporary names of every result not yet put in place. Safe in a signal
// handler, which a program calls it from before it ends on a signal.
void removeTemporaryFiles() noexcept;

// Writes all of `size` bytes to standard output (or standard error); returns 0, or
// the system's error number.
int writeToStandardOutput(const char *data, std::ptrdiff_t size, bool toErrorStream = false);

} // namespace vellomar
