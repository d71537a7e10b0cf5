#pragma once

#include "cli/Options.h"

#include <functional>
#include <string>
#include <vector>

namespace vellomar::cli {

// What became of one FILE: the line to report, and the messages about it.
struct Outcome
{
    std::string report;         // names the files by their own bytes
    std::string readableReport; // the same, the names as a person can read them
    std::vector<std::string> messages;
    bool failed = false;
};

// One FILE, whatever becomes of it: a failure is its own, and the next one still runs.
// Every message about it names it.
Outcome doOne(const std::string &path, const Options &options);

// Does the FILEs on `jobs` threads, this one among them, and hands each outcome to
// `take` in the order of the FILEs, as soon as it and those before it are done.
// Fewer threads where no more can start.
void doAll(const Options &options, int jobs, const std::function<void(Outcome)> &take);

} // namespace vellomar::cli
