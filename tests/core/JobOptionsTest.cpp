#include "core/pipeline/JobOptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

using namespace vellomar;

namespace {

std::string readSource(const std::string &name)
{
    std::ifstream file(std::string(VELLOMAR_SOURCE_DIR) + "/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// How a manual page writes a name: its dashes as \-.
std::string inManualPage(std::string_view name)
{
    std::string escaped;
    for (const char c : name)
        escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    return escaped;
}

// Each value of a choice sets the job as its name says, and reads back; names are
// told apart in any case; a number outside its range, and a value of no name, are
// refused with the option's own words.
TEST(JobOptions, EveryValueSetsWhatItNames)
{
    std::set<std::string_view> names;
    for (const JobOption &option : jobOptions()) {
        EXPECT_TRUE(names.insert(option.name).second) << option.name;
        EXPECT_FALSE(option.help.empty()) << option.name;
        for (const OptionValue &value : option.values) {
            CutJob job;
            EXPECT_EQ(setOption(option, value.name, job), std::nullopt) << option.name << " " << value.name;
            EXPECT_EQ(option.get(job), value.value) << option.name << " " << value.name;
            EXPECT_FALSE(value.label.empty()) << option.name << " " << value.name;
        }
    }
    CutJob job;
    EXPECT_EQ(setOption(*jobOption("result-encoding"), "UTF-8-BOM", job), std::nullopt);
    EXPECT_EQ(job.form.encoding, ResultEncoding::Utf8WithMark);
    EXPECT_EQ(setOption(*jobOption("line-end"), "cr", job),
              std::optional<std::string>("unknown line end 'cr'; use crlf or lf"));
    EXPECT_EQ(setOption(*jobOption("indent"), "9", job),
              std::optional<std::string>("--indent needs a number from 0 to 8"));
    EXPECT_EQ(setOption(*jobOption("width"), "０x1F", job), std::nullopt);
    EXPECT_EQ(job.width, 31);
    EXPECT_EQ(setOption(*jobOption("width"), "0", job), std::optional<std::string>("分行字符数必须大于0"));
    job.rule.ambiguousWide = true;
    EXPECT_EQ(checkJobOptions(job), std::optional<std::string>("--ambiguous-wide needs --count columns"));
    job.rule.count = CountBy::Columns;
    EXPECT_EQ(checkJobOptions(job), std::nullopt);
}

// The page takes the table as JSON: every option in order, its kind and default,
// each choice's values with their labels, all cut by a build with ICU.
TEST(JobOptions, ThePageGetsTheWholeTableAsJson)
{
    const std::string json = jobOptionsJson();
    QJsonParseError error{};
    const QJsonArray table = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    ASSERT_EQ(std::size_t(table.size()), jobOptions().size());
    const CutJob defaults;
    for (std::size_t i = 0; i < jobOptions().size(); ++i) {
        const JobOption &option = jobOptions()[i];
        const QJsonObject entry = table[qsizetype(i)].toObject();
        EXPECT_EQ(entry[u"name"].toString().toStdString(), option.name);
        const QJsonArray values = entry[u"values"].toArray();
        ASSERT_EQ(std::size_t(values.size()), option.values.size()) << option.name;
        for (std::size_t v = 0; v < option.values.size(); ++v) {
            const QJsonObject value = values[qsizetype(v)].toObject();
            EXPECT_EQ(value[u"name"].toString().toStdString(), option.values[v].name);
            EXPECT_EQ(value[u"label"].toString().toStdString(), option.values[v].label);
            EXPECT_TRUE(value[u"cuts"].toBool()) << option.values[v].name;
        }
        if (option.kind == OptionKind::Choice) {
            EXPECT_EQ(entry[u"default"].toString().toStdString(), nameOfValue(option, option.get(defaults)));
        }
    }
    EXPECT_EQ(table[0].toObject()[u"kind"].toString(), QStringLiteral("width"));
    EXPECT_EQ(table[0].toObject()[u"default"].toInt(), 10);
    const QJsonObject indent = table[6].toObject();
    EXPECT_EQ(indent[u"name"].toString(), QStringLiteral("indent"));
    EXPECT_EQ(indent[u"high"].toInt(), MaxIndent);
    EXPECT_EQ(nameOfValue(*jobOption("encoding"), int(readAsFor(TextEncoding::Utf16BE))), "utf-16be");
}

// The manual page and the bash completion, written by hand, name every option of the
// table, and the completion offers each choice's values in the table's order.
TEST(JobOptions, ManualPageAndCompletionAgreeWithTheTable)
{
    const std::string manual = readSource("packaging/man/vellomar-cli.1");
    const std::string completion = readSource("packaging/bash-completion/vellomar-cli");
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(completion.empty());
    for (const JobOption &option : jobOptions()) {
        const std::string name = "--" + std::string(option.name);
        EXPECT_NE(manual.find(inManualPage(name)), std::string::npos) << name;
        EXPECT_NE(completion.find(" " + name + " "), std::string::npos) << name;
        if (option.values.empty())
            continue;
        std::string words;
        for (const OptionValue &value : option.values) {
            words += (words.empty() ? "" : " ") + std::string(value.name);
            EXPECT_TRUE(manual.find(std::string(value.name)) != std::string::npos
                        || manual.find(inManualPage(value.name)) != std::string::npos)
                << name << " " << value.name;
        }
        const std::regex offered("(^|[ |])" + std::regex_replace(name, std::regex("-"), "\\-")
                                 + "\\)\\s*\\n\\s*COMPREPLY=\\(\\$\\(compgen -W '([^']*)'");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(completion, match, offered)) << name;
        EXPECT_EQ(match[2].str(), words) << name;
    }
}

} // namespace
