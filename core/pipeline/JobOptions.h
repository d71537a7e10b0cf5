#pragma once

#include "core/pipeline/CutJob.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Every option of a job in one table: its names on the command line, its values with
// their names and the labels the window and the page show, its default, its help and
// its rules. The CLI's parser and --help are driven by it, and the front ends that
// show choices take their items from it.

namespace vellomar {

// One value of a choice.
struct OptionValue
{
    std::string_view name;  // on the command line: "utf-8-bom"
    std::string_view label; // in the window and the page: "UTF-8 带标记"
    int value;              // the enumerator it stands for
};

enum class OptionKind {
    Choice, // one of `values`
    Flag,   // given or not
    Number, // a decimal number from `low` to `high`
    Width,  // the width, read as the window reads its box (parseInteger)
};

struct JobOption
{
    std::string_view name; // --name
    char shortName;        // -x, or 0
    std::string_view valueName;
    std::string_view noun; // what a wrong value is called in its message: "paragraph mode"
    std::string_view help;
    OptionKind kind;
    std::span<const OptionValue> values;
    int low = 0;
    int high = 0;
    // Sets it in a job, and reads it back.
    void (*set)(CutJob &job, int value);
    int (*get)(const CutJob &job);

    // The value named `given` (in any case), if it is one.
    std::optional<int> valueNamed(std::string_view given) const;
    // "unknown paragraph mode 'x'; use join, lines, blank or indent"
    std::string unknownValue(std::string_view given) const;
};

// Every option of a job, in the order --help lists them.
std::span<const JobOption> jobOptions();
// The option called `name` (its long name), or none.
const JobOption *jobOption(std::string_view name);

// Reads `text` as the option's value into `job`; the message when it is not one.
std::optional<std::string> setOption(const JobOption &option, std::string_view text, CutJob &job);

// The rules between options: the message of the first that `job` breaks, or none.
std::optional<std::string> checkJobOptions(const CutJob &job);

// The name of a choice's value, as `valueNamed` reads it: "gb18030" for the
// encoding option's ReadAs::Gb18030.
std::string_view nameOfValue(const JobOption &option, int value);

// The table for a front end in JavaScript, as JSON: an array of options in the order
// of jobOptions(), each {"name", "kind" ("choice", "flag", "number" or "width"),
// "default"}, a choice with "values" [{"name", "label", "cuts"}], a flag with
// "cuts", a number with "low" and "high". "cuts" tells whether this build cuts by it:
// one without ICU counts no graphemes or columns and keeps no punctuation rule.
std::string jobOptionsJson();

} // namespace vellomar
