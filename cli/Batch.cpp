#include "cli/Batch.h"

#include "cli/Streams.h"
#include "core/pipeline/Files.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <optional>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace vellomar::cli {

namespace {

constexpr std::string_view FromStandardInput = "(standard input)";
constexpr std::string_view ToStandardOutput = "(standard output)";

std::string reportLine(const std::string &source, const FileJobDone &done, bool readable)
{
    const auto named = [readable](const std::string &name) { return readable ? readableName(name) : name; };
    return (source == StandardStreamName ? std::string(FromStandardInput) : named(source)) + ": "
        + std::to_string(done.summary.records) + " records, " + std::to_string(done.summary.pieces) + " lines -> "
        + (done.resultName == StandardStreamName ? std::string(ToStandardOutput) : named(done.resultName)) + "\n";
}

bool wantedResources(const Outcome &outcome)
{
    return std::any_of(outcome.messages.begin(), outcome.messages.end(),
                       [](const std::string &message) { return isForWantOfResources(message); });
}

} // namespace

Outcome doOne(const std::string &path, const Options &options)
{
    const std::string name = path == StandardStreamName ? std::string(FromStandardInput) : readableName(path);
    Outcome outcome;
    try {
        // One of many FILEs must be a regular file: a named pipe or a device among them
        // would hold the batch up, or never end.
        const FileJobDone done = cutFile({path, options.job, options.output, options.files.size() > 1});
        if (done.summary.replacedSequences > 0)
            outcome.messages.push_back(name + ": " + std::to_string(done.summary.replacedSequences)
                                       + " invalid UTF-8 sequences replaced by U+FFFD");
        outcome.report = reportLine(path, done, options.readableNames);
        return outcome;
    } catch (const FileError &e) {
        outcome.messages.push_back(e.message());
    } catch (const Error &e) {
        outcome.messages.push_back(name + ": " + e.message());
    } catch (const std::bad_alloc &) {
        outcome.messages.push_back(name + ": " + systemMessage(ENOMEM));
    } catch (const std::system_error &e) { // a thread that could not start
        outcome.messages.push_back(name + ": " + e.code().message());
    }
    outcome.failed = true;
    return outcome;
}

void doAll(const Options &options, int jobs, const std::function<void(Outcome)> &take)
{
    const std::size_t count = options.files.size();
    std::vector<std::optional<Outcome>> done(count);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    // -j is a ceiling: a FILE that failed for want of a descriptor, of memory or of a
    // thread, while others were under way, is done again once it runs alone.
    std::shared_mutex alone;
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            std::shared_lock among(alone);
            Outcome outcome = doOne(options.files[i], options);
            among.unlock();
            if (outcome.failed && wantedResources(outcome)) {
                const std::unique_lock by(alone);
                outcome = doOne(options.files[i], options);
            }
            const std::lock_guard lock(mutex);
            done[i] = std::move(outcome);
            ready.notify_all();
        }
    };
    std::vector<std::jthread> workers;
    for (std::size_t j = 1; j < std::size_t(jobs) && j < count; ++j) {
        try {
            workers.emplace_back([&] {
                keepSignalsFromThisThread();
                work();
            });
        } catch (const std::system_error &) {
            break; // the threads that started do the rest
        }
    }
    const bool helping = workers.empty();
    for (std::size_t i = 0; i < count; ++i) {
        if (helping) { // no other thread: this one does every FILE in turn
            take(doOne(options.files[i], options));
            continue;
        }
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return done[i].has_value(); });
        Outcome outcome = std::move(*done[i]);
        done[i].reset();
        lock.unlock();
        take(std::move(outcome));
    }
}

} // namespace vellomar::cli
