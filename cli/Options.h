#pragma once

#include "core/pipeline/CutJob.h"

#include <string>
#include <variant>
#include <vector>

// The command line of vellomar-cli: the job's options from the door's table
// (JobOptions.h), and the program's own.

namespace vellomar::cli {

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

struct Options
{
    CutJob job;
    std::string output; // empty: beside each source
    bool quiet = false;
    int jobs = 0; // files done at once; 0: as many as there are processors
    // Report lines name files as a person reads them (for a terminal), not by their bytes.
    bool readableNames = false;
    std::vector<std::string> files;
};

// The options of the command line (its arguments after the program's name, as the
// system gave them), or the exit status when there is nothing to run: after --help,
// --version, or a usage error, which it reports.
std::variant<Options, int> parseOptions(const std::vector<std::string> &arguments);

} // namespace vellomar::cli
