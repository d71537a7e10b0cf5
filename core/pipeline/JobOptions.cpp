/*
 * Holds the table of a job's options and drives the rest from it: reading a value into a CutJob,
 * wording the error for a wrong one, and writing the table out as JSON. setOption() picks the way
 * to parse by the option's `kind` and stores the result through its `set`; checkJobOptions() then
 * judges the job as a whole, so it belongs after the last setOption(). Errors come back as text,
 * and an empty optional means success. The table is constant, so pointers, spans and views into it
 * stay valid while the program runs.
 */
#include "core/pipeline/JobOptions.h"

#include "core/base/IntegerConversion.h"
#include "core/base/Messages.h"
#include "core/cut/BlockCutter.h"
#include "core/cut/MeasuredCutter.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace vellomar {

namespace {

// Names in these value lists must be lower case, since valueNamed() lowers only the text it is
// given. Their order is also the order in unknownValue() and in the JSON.
constexpr OptionValue ReadAsValues[] = {
    {"auto", "自动", int(ReadAs::Auto)},
    {"utf-8", "UTF-8", int(ReadAs::Utf8)},
    {"gb18030", "GB18030", int(ReadAs::Gb18030)},
    {"utf-16le", "UTF-16LE", int(ReadAs::Utf16LE)},
    {"utf-16be", "UTF-16BE", int(ReadAs::Utf16BE)},
};

constexpr OptionValue CountValues[] = {
    {"units", "UTF-16 单位", int(CountBy::Units)},
    {"chars", "字符", int(CountBy::Chars)},
    {"graphemes", "字素", int(CountBy::Graphemes)},
    {"columns", "显示列宽", int(CountBy::Columns)},
};

constexpr OptionValue ParagraphValues[] = {
    {"join", "合并全文", int(ParagraphMode::Join)},
    {"lines", "每行一段", int(ParagraphMode::Lines)},
    {"blank", "空行分段", int(ParagraphMode::Blank)},
    {"indent", "缩进分段", int(ParagraphMode::Indent)},
};

// ResultEncoding::Utf16BE is not offered by name; `same` leads to it when the source is UTF-16BE.
constexpr OptionValue ResultEncodingValues[] = {
    {"utf-8", "UTF-8", int(ResultEncoding::Utf8)},
    {"utf-8-bom", "UTF-8 带标记", int(ResultEncoding::Utf8WithMark)},
    {"gb18030", "GB18030", int(ResultEncoding::Gb18030)},
    {"utf-16le", "UTF-16LE", int(ResultEncoding::Utf16LE)},
    {"same", "同源文件", int(ResultEncoding::SameAsSource)},
};

constexpr OptionValue LineEndValues[] = {
    {"crlf", "CR LF", int(LineEnd::CrLf)},
    {"lf", "LF", int(LineEnd::Lf)},
};

// The initialisers go by position, in the order of JobOption's fields. `low` and `high` bound a
// number, and a width uses `low` alone. The setters cast an int to an enumerator without a check,
// so the value must come from the option's own list. No default is stored here: `get` reads it
// from a default CutJob, so help text that names a default has to change together with CutJob.
const JobOption Options[] = {
    {"width",
     'w',
     "N",
     "width",
     "Characters per line (default 10).",
     OptionKind::Width,
     {},
     1,
     0,
     [](CutJob &job, int value) { job.width = value; },
     [](const CutJob &job) { return job.width; }},
    {"encoding", 'e', "ENC", "encoding",
     "Read every FILE as ENC: utf-8, gb18030, utf-16le, utf-16be, or auto (the default: a mark decides, else "
     "UTF-8 when the bytes are UTF-8 but for rare faults, else GB18030). With ENC given, a mark of ENC is "
     "skipped, an invalid byte becomes U+FFFD, and standard input streams to standard output with no copy in "
     "the temporary folder.",
     OptionKind::Choice, ReadAsValues, 0, 0, [](CutJob &job, int value) { job.readAs = ReadAs(value); },
     [](const CutJob &job) { return int(job.readAs); }},
    {"count", 0, "WHAT", "count",
     "What N counts: units (the default: UTF-16 code units, as the window counts; a character beyond U+FFFF "
     "takes 2 and is never split), chars (Unicode characters), graphemes (user-perceived characters: an emoji "
     "sequence, a flag, a letter with its marks, never split), or columns (display columns: wide and "
     "full-width characters take 2, ambiguous ones 1, marks and zero-width characters 0; cut between "
     "graphemes, each as wide as its widest character). A character or grapheme that does not fit starts the "
     "next line, so a line may end a column short.",
     OptionKind::Choice, CountValues, 0, 0, [](CutJob &job, int value) { job.rule.count = CountBy(value); },
     [](const CutJob &job) { return int(job.rule.count); }},
    {"ambiguous-wide",
     0,
     {},
     {},
     "With --count columns: characters of ambiguous East Asian width (such as “ ” · …) take 2 columns.",
     OptionKind::Flag,
     {},
     0,
     0,
     [](CutJob &job, int value) { job.rule.ambiguousWide = value != 0; },
     [](const CutJob &job) { return int(job.rule.ambiguousWide); }},
    {"punctuation",
     0,
     {},
     {},
     "Keep Chinese punctuation where typesetting wants it: a line that would start with closing marks "
     "(，。、；：？！）》」』】〕…— ” and half-width , . ; : ? ! ) and the like) takes the whole run of them at the "
     "end of the line before, which then grows past N; a run of opening marks (（《「『【〔 “ and the like) at a "
     "line's end moves to the next line, unless the line holds nothing else.",
     OptionKind::Flag,
     {},
     0,
     0,
     [](CutJob &job, int value) { job.rule.punctuation = value != 0; },
     [](const CutJob &job) { return int(job.rule.punctuation); }},
    {"paragraphs", 0, "MODE", "paragraph mode",
     "Which lines make a paragraph, each cut on its own: join (the default: the whole text is one), lines "
     "(every line that is not blank), blank (runs of lines that are not blank), or indent (the same, and a "
     "line that starts with a space, a tab or U+3000 starts one). A line is blank when it holds only spaces, "
     "tabs, other control characters and U+3000; outside join, each blank line is written as one empty line, "
     "where it stands.",
     OptionKind::Choice, ParagraphValues, 0, 0,
     [](CutJob &job, int value) { job.rule.paragraphs = ParagraphMode(value); },
     [](const CutJob &job) { return int(job.rule.paragraphs); }},
    {"indent",
     0,
     "N",
     "indent",
     "Start each paragraph with N U+3000 (0 to 8) in place of the spaces, tabs and U+3000 it starts with; they "
     "count toward its first line. Without it, a paragraph starts as it stands.",
     OptionKind::Number,
     {},
     0,
     MaxIndent,
     [](CutJob &job, int value) { job.rule.indent = value; },
     [](const CutJob &job) { return job.rule.indent; }},
    {"result-encoding", 0, "ENC", "result encoding",
     "Write every result in ENC: utf-8 (the default, without a mark), utf-8-bom (with the mark EF BB BF, for "
     "older Windows tools), gb18030, utf-16le (with the mark FF FE), or same (the encoding the source was read "
     "in; UTF-8 without a mark for UTF-8).",
     OptionKind::Choice, ResultEncodingValues, 0, 0,
     [](CutJob &job, int value) { job.form.encoding = ResultEncoding(value); },
     [](const CutJob &job) { return int(job.form.encoding); }},
    {"line-end", 0, "END", "line end", "End every result line with crlf (the default) or lf.", OptionKind::Choice,
     LineEndValues, 0, 0, [](CutJob &job, int value) { job.form.lineEnd = LineEnd(value); },
     [](const CutJob &job) { return int(job.form.lineEnd); }},
};

// Changes only A to Z, whatever the locale, so the bytes of UTF-8 characters beyond ASCII pass
// through as they are.
std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

} // namespace

// The whole name must match: for the encoding option "UTF-8" becomes "utf-8" and gives
// ReadAs::Utf8, while "utf" gives nothing. An option without a list of values has no match either.
std::optional<int> JobOption::valueNamed(std::string_view given) const
{
    const std::string lower = lowerCase(given);
    const auto known
        = std::find_if(values.begin(), values.end(), [&](const OptionValue &value) { return value.name == lower; });
    if (known == values.end())
        return std::nullopt;
    return known->value;
}

std::string JobOption::unknownValue(std::string_view given) const
{
    std::string message = "unknown " + std::string(noun) + " '" + std::string(given) + "'; use ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Only the last name is joined with "or": with five values, i = 1 to 3 add a comma and i =
        // 4 adds " or ".
        if (i > 0)
            message += i + 1 == values.size() ? " or " : ", ";
        message += values[i].name;
    }
    return message;
}

std::span<const JobOption> jobOptions()
{
    return Options;
}

// Matches exactly, case included, and without the leading dashes. The result points into the table
// and is null for an unknown name, so test it before use.
const JobOption *jobOption(std::string_view name)
{
    const auto *found
        = std::find_if(std::begin(Options), std::end(Options), [&](const JobOption &o) { return o.name == name; });
    return found == std::end(Options) ? nullptr : found;
}

// `job` changes only once the text has been accepted; after an error the option keeps the value it
// had.
std::optional<std::string> setOption(const JobOption &option, std::string_view text, CutJob &job)
{
    switch (option.kind) {
    case OptionKind::Flag:
        // A flag has no value to read, so `text` is ignored, and this call can switch a flag on
        // but not off.
        option.set(job, 1);
        return std::nullopt;
    case OptionKind::Choice:
        if (const std::optional<int> value = option.valueNamed(text)) {
            option.set(job, *value);
            return std::nullopt;
        }
        return option.unknownValue(text);
    case OptionKind::Number: {
        int value = 0;
        // from_chars stops at the first character it cannot use, so `end` must reach the end of
        // the text: "8x" stops after the 8 and is refused. A leading space or plus sign is refused
        // as well, and a number too large for int shows in `error`.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < option.low
            || value > option.high)
            return "--" + std::string(option.name) + " needs a number from " + std::to_string(option.low) + " to "
                + std::to_string(option.high);
        option.set(job, value);
        return std::nullopt;
    }
    case OptionKind::Width:
        // parseInteger() reports bad text by throwing Error. It is turned into a returned message
        // here, so that the caller meets a wrong width the same way as any other wrong value.
        try {
            const int value = parseInteger(text);
            // Judged before any input is read, as a wrong value of an option is.
            if (value < option.low)
                return messages::widthBelowOne();
            option.set(job, value);
            return std::nullopt;
        } catch (const Error &e) {
            return e.message();
        }
    }
    // The kinds in the enum all return above. A new one without a case would end here and count as
    // accepted, with nothing set.
    return std::nullopt;
}

// setOption() sees one option at a time, and --ambiguous-wide may come before --count columns, so
// a rule between the two can be judged only on the finished job.
std::optional<std::string> checkJobOptions(const CutJob &job)
{
    if (job.rule.ambiguousWide && job.rule.count != CountBy::Columns)
        return "--ambiguous-wide needs --count columns";
    return std::nullopt;
}

// Gives an empty view when the value is not in the list, as for a flag, a number or a width, which
// have no list.
std::string_view nameOfValue(const JobOption &option, int value)
{
    const auto named = std::find_if(option.values.begin(), option.values.end(),
                                    [&](const OptionValue &known) { return known.value == value; });
    return named == option.values.end() ? std::string_view() : named->name;
}

namespace {

// Escapes the quote and the backslash and copies all other bytes, UTF-8 labels included. JSON does
// not allow raw control characters in a string, so names and labels in the table must not hold a
// line break or a tab.
void appendJsonString(std::string &json, std::string_view text)
{
    json += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\')
            json += '\\';
        json += c;
    }
    json += '"';
}

// Whether this build cuts by `option` set to `value` on a default job.
bool cutsWith(const JobOption &option, int value)
{
    // The other options stay at their defaults, so the answer is about this one value and not
    // about combinations. A rule that BlockCutter does not cut still counts when MeasuredCutter is
    // available.
    CutJob job;
    option.set(job, value);
    return BlockCutter::cuts(job.rule) || MeasuredCutter::available();
}

} // namespace

std::string jobOptionsJson()
{
    // Indexed by the enumerator, so the order must follow OptionKind: Choice is 0, Flag 1, Number
    // 2, Width 3. A new kind needs its name at the same place.
    static constexpr std::string_view KindNames[] = {"choice", "flag", "number", "width"};
    const CutJob defaults;
    std::string json = "[";
    for (const JobOption &option : Options) {
        // Longer than the opening bracket means an option is already written, so a comma must come
        // first.
        if (json.size() > 1)
            json += ',';
        json += "{\"name\":";
        appendJsonString(json, option.name);
        json += ",\"kind\":";
        appendJsonString(json, KindNames[int(option.kind)]);
        json += ",\"default\":";
        const int value = option.get(defaults);
        switch (option.kind) {
        case OptionKind::Choice:
            appendJsonString(json, nameOfValue(option, value));
            json += ",\"values\":[";
            for (const OptionValue &known : option.values) {
                // Compares addresses, not contents: only the first element of the list goes
                // without a comma.
                if (&known != option.values.data())
                    json += ',';
                json += "{\"name\":";
                appendJsonString(json, known.name);
                json += ",\"label\":";
                appendJsonString(json, known.label);
                json += cutsWith(option, known.value) ? ",\"cuts\":true}" : ",\"cuts\":false}";
            }
            json += ']';
            break;
        case OptionKind::Flag:
            json += value != 0 ? "true" : "false";
            // Asked with the flag on, whatever its default, since the front end needs to know
            // whether switching it on will work.
            json += cutsWith(option, 1) ? ",\"cuts\":true" : ",\"cuts\":false";
            break;
        case OptionKind::Number:
            json += std::to_string(value) + ",\"low\":" + std::to_string(option.low)
                + ",\"high\":" + std::to_string(option.high);
            break;
        // Unlike a number, a width goes out without its range, though setOption() refuses one
        // below `low`.
        case OptionKind::Width:
            json += std::to_string(value);
            break;
        }
        json += '}';
    }
    return json += ']';
}

} // namespace vellomar
