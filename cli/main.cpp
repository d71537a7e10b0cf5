// vellomar-cli: re-divides text files from the command line, in batch and in
// bounded memory, writing the same bytes as the window program.

#include "cli/Batch.h"
#include "cli/Options.h"
#include "cli/Streams.h"
#include "core/pipeline/Files.h"

#include <algorithm>
#include <thread>
#include <variant>

using namespace vellomar;
using namespace vellomar::cli;

namespace {

// Every source: a failed one is reported and the rest still run.
int run(Options options)
{
    const bool fromStandardInput
        = std::find(options.files.begin(), options.files.end(), StandardStreamName) != options.files.end();
    // A result on standard output, under any name, sends the report to standard error.
    const bool resultOnStdout = (options.output.empty() && fromStandardInput)
        || (!options.output.empty() && namesStandardOutput(options.output));
    // Standard input is read by one FILE only, in its turn.
    const int jobs = fromStandardInput ? 1
        : options.jobs > 0             ? options.jobs
                                       : std::max(1, int(std::thread::hardware_concurrency()));
    // To a terminal, names are shown as a person reads them: their bytes could act
    // on it.
    options.readableNames = isTerminal(resultOnStdout);

    int status = ExitSuccess;
    bool reporting = !options.quiet;
    doAll(options, jobs, [&](const Outcome &outcome) {
        for (const std::string &message : outcome.messages)
            complain(message);
        if (outcome.failed) {
            status = ExitFailure;
            return;
        }
        if (!reporting)
            return;
        const std::string &line = outcome.report;
        if (const int error = writeToStandardOutput(line.data(), std::ptrdiff_t(line.size()), resultOnStdout)) {
            complain(fileCreateError(StandardStreamName, systemMessage(error)).message());
            reporting = false;
            status = ExitFailure;
        }
    });
    if (const int error = closeStandardOutput()) {
        complain(fileCreateError(StandardStreamName, systemMessage(error)).message());
        status = ExitFailure;
    }
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    setUpProcess();
    std::variant<Options, int> parsed = parseOptions(argumentsOf(argc, argv));
    if (const int *status = std::get_if<int>(&parsed))
        return *status;
    return run(std::get<Options>(std::move(parsed)));
}
