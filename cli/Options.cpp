/*
 * Reads the command line into Options, or answers it at once with an exit code: success after
 * printing the help or the version, ExitUsage after a complaint. The scan looks each option up in
 * two tables, the program's own and the job's, and hands the match with its value to one lambda
 * that stores it. Errors of form end the scan where they are met; errors of value are remembered,
 * and reported only after help and version have had their turn. The help text is built from the
 * same two tables.
 */
#include "cli/Options.h"

#include "cli/Streams.h"
#include "core/pipeline/JobOptions.h"
#include "core/pipeline/ProgramInfo.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

namespace vellomar::cli {

namespace {

// The program's own options, beside the job's.
struct OwnOption
{
    std::string_view name;
    char shortName;
    // Empty for an option that takes no value; the parser and the help both go by this.
    std::string_view valueName;
    std::string_view help;
};

// Positions in OwnOptions, in the same order: an entry added or moved there must be added or moved
// here too, or an option sets off another one's case.
enum Own { Help, Version, Output, Quiet, Jobs };
constexpr OwnOption OwnOptions[] = {
    {"help", 'h', {}, "Displays help on commandline options."},
    {"version", 'v', {}, "Displays version information."},
    {{}, 'o', "OUT", "Write the result to OUT (- for standard output); one FILE only."},
    {{}, 'q', {}, "Do not report each file."},
    {"jobs", 'j', "N",
     "Do N files at once (default: as many as there are processors); reports still come in the order of the "
     "FILEs."},
};

constexpr std::string_view Description
    = "Joins the text of each FILE into one run and cuts it into lines of N characters,\n"
      "written to FILE处理后.txt (UTF-8, CR LF, unless told otherwise). FILE - reads standard input and writes\n"
      "standard output.\n";

// An option of either table, found by its name or its letter.
struct Found
{
    // A match sets exactly one of the two; both null means no such option.
    const OwnOption *own = nullptr;
    const JobOption *job = nullptr;
    // Reads through job when own is null, so it may be called only once a match is certain.
    std::string_view valueName() const { return own ? own->valueName : job->valueName; }
    bool takesValue() const { return !valueName().empty(); }
};

Found findLong(std::string_view name)
{
    for (const OwnOption &o : OwnOptions) {
        // -o and -q have no long name, and "--=x" asks for an empty one: without the first test it
        // would find -o.
        if (!o.name.empty() && o.name == name)
            return {&o, nullptr};
    }
    return {nullptr, jobOption(name)};
}

Found findShort(char letter)
{
    for (const OwnOption &o : OwnOptions) {
        if (o.shortName == letter)
            return {&o, nullptr};
    }
    for (const JobOption &o : jobOptions()) {
        if (o.shortName == letter)
            return {nullptr, &o};
    }
    return {};
}

// The number of characters `text` shows, for the columns of --help.
std::size_t shownLength(std::string_view text)
{
    std::size_t length = 0;
    for (const char c : text) {
        // Counts code points, not bytes: 处 is E5 A4 84 and adds one, for its first byte.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) // not a UTF-8 continuation byte
            ++length;
    }
    return length;
}

// How --help names an option: "-w, --width <N>".
std::string optionNames(char shortName, std::string_view name, std::string_view valueName)
{
    std::string names;
    if (shortName)
        names += std::string("-") + shortName + (name.empty() ? "" : ", ");
    if (!name.empty())
        names += "--" + std::string(name);
    if (!valueName.empty())
        names += " <" + std::string(valueName) + ">";
    return names;
}

// One entry of --help: its names in a column, its help wrapped beside them.
void addHelpEntry(std::string &help, std::string_view shownNames, std::string_view text)
{
    constexpr std::size_t Indent = 27;
    constexpr std::size_t Width = 80;
    const std::string names = "  " + std::string(shownNames);
    help += names;
    std::size_t column = shownLength(names);
    // Names that leave less than two spaces before the help text get a line of their own. This
    // also keeps the unsigned subtraction below from wrapping round. "  -h, --help" is 12 wide, so
    // 15 spaces follow it.
    if (column + 2 > Indent) {
        help += '\n';
        column = 0;
    }
    help.append(Indent - column, ' ');
    column = Indent;
    std::size_t from = 0;
    bool first = true;
    while (from < text.size()) {
        std::size_t end = text.find(' ', from);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(from, end - from);
        // The 1 is the space before the word; a word that ends exactly at column 80 stays on the
        // line. The first word never breaks, however long, since that would leave a line without
        // text.
        if (!first && column + 1 + shownLength(word) > Width) {
            help += '\n';
            help.append(Indent, ' ');
            column = Indent;
        } else if (!first) {
            help += ' ';
            ++column;
        }
        help += word;
        column += shownLength(word);
        first = false;
        // After the last word this is one past the size, which ends the loop.
        from = end + 1;
    }
    help += '\n';
}

std::string helpText()
{
    std::string help = "Usage: vellomar-cli [options] FILE...\n" + std::string(Description) + "\nOptions:\n";
    for (const OwnOption &o : OwnOptions) {
        // The first job option goes in just before -o, after help and version; the loop below
        // lists the others, so none appears twice.
        if (&o == &OwnOptions[Output])
            for (const JobOption &j : jobOptions().first(1)) // the width comes first, as the most asked for
                addHelpEntry(help, optionNames(j.shortName, j.name, j.valueName), j.help);
        addHelpEntry(help, optionNames(o.shortName, o.name, o.valueName), o.help);
    }
    for (const JobOption &j : jobOptions().subspan(1))
        addHelpEntry(help, optionNames(j.shortName, j.name, j.valueName), j.help);
    help += "\nArguments:\n";
    addHelpEntry(help, "FILE", "Text files to re-divide.");
    return help;
}

// Returns the exit code, so that parseOptions can complain and leave in one statement.
int usageError(const std::string &message)
{
    complain(message);
    writeMessage("Try 'vellomar-cli --help' for more information.\n");
    return ExitUsage;
}

// A count of threads: decimal digits, any number of them; one past what an int holds
// is as many as there could ever be (-j is a ceiling).
std::optional<int> jobsOf(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "4x" stops at the x and is refused. from_chars does accept a
    // minus, and "-99999999999" would otherwise pass for a count too large to hold.
    if (text.empty() || end != text.data() + text.size() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    // On overflow from_chars still moves past all the digits, so "99999999999" passes the test
    // above and ends up here.
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<int>::max();
    return error == std::errc() ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// Options when there is work to do, otherwise the exit code to end with, everything already
// printed.
std::variant<Options, int> parseOptions(const std::vector<std::string> &arguments)
{
    Options options;
    bool outputGiven = false;
    bool outputTwice = false;
    bool help = false;
    bool version = false;
    // Held back so that "-j0 --help" still shows the help. A later good value does not clear
    // either of them.
    std::optional<std::string> jobError;
    std::optional<std::string> jobsError;

    // Each option as it is met; a later one of the same name wins, as in most tools.
    const auto take = [&](const Found &found, const std::string &value) {
        if (found.job) {
            // Keeps the first error only, the one the user meets first when reading the line from
            // the left.
            if (std::optional<std::string> error = setOption(*found.job, value, options.job); error && !jobError)
                jobError = std::move(error);
            return;
        }
        // The distance from the table's start is the option's index, hence its Own value.
        switch (found.own - OwnOptions) {
        case Help:
            help = true;
            break;
        case Version:
            version = true;
            break;
        case Output:
            // Unlike other options a second OUT is refused rather than winning, so it has to be
            // noticed here.
            if (outputGiven)
                outputTwice = true;
            outputGiven = true;
            options.output = value;
            break;
        case Quiet:
            options.quiet = true;
            break;
        case Jobs:
            if (const std::optional<int> jobs = jobsOf(value); jobs && *jobs >= 1)
                options.jobs = *jobs;
            else
                jobsError = "-j needs a number of 1 or more";
            break;
        default:
            break;
        }
    };

    bool optionsEnd = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // A lone "-" is a FILE, the standard input, and so is anything after "--", even if it
        // starts with a dash.
        if (optionsEnd || argument == "-" || argument.size() < 2 || argument[0] != '-') {
            options.files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnd = true;
            continue;
        }
        if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            // "--jobs=4" has its equals sign at 6: the name is the 4 characters from 2, the value
            // starts at 7. Only the first sign divides, so a value may contain others.
            const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const Found found = findLong(name);
            if (!found.own && !found.job)
                return usageError("Unknown option '" + name + "'.");
            if (!found.takesValue()) {
                if (equals != std::string::npos)
                    return usageError("Unexpected value after '--" + name + "'.");
                take(found, {});
            } else if (equals != std::string::npos) {
                take(found, argument.substr(equals + 1));
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like, which lets "-" be a value;
                // the increment keeps it from being read again as a FILE or an option.
                take(found, arguments[++i]);
            } else {
                return usageError("Missing value after '--" + name + "'.");
            }
            continue;
        }
        // Short options, run together (-qw5): a letter that takes a value takes the
        // rest of the argument, or else the next one.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            // In "-qj4", q takes no value and the loop goes on; j then takes "4".
            const Found found = findShort(argument[at]);
            if (!found.own && !found.job)
                return usageError("Unknown option '" + argument.substr(at, 1) + "'.");
            if (!found.takesValue()) {
                take(found, {});
                continue;
            }
            if (at + 1 < argument.size())
                take(found, argument.substr(at + 1));
            else if (i + 1 < arguments.size())
                take(found, arguments[++i]);
            else
                return usageError("Missing value after '-" + argument.substr(at, 1) + "'.");
            // The rest of the argument was the value, or there was no rest; going on would read
            // the value's characters as options.
            break;
        }
    }

    // Comes before every check below, so help needs no FILE and wins over version.
    if (help) {
        writeOutput(helpText());
        return ExitSuccess;
    }
    if (version) {
        writeOutput("vellomar-cli " + std::string(programInfo::version) + "\n");
        return ExitSuccess;
    }
    if (jobsError)
        return usageError(*jobsError);
    if (options.files.empty())
        return usageError("no FILE given");
    if (outputGiven && options.files.size() > 1)
        return usageError("-o takes one FILE only");
    if (outputTwice)
        return usageError("-o takes one OUT only");
    if (outputGiven && options.output.empty())
        return usageError("-o needs a file name");
    if (jobError)
        return usageError(*jobError);
    // Looks at the job as a whole, so it has to wait until every option is stored and none was
    // refused.
    if (std::optional<std::string> broken = checkJobOptions(options.job))
        return usageError(*broken);
    return options;
}

} // namespace vellomar::cli
