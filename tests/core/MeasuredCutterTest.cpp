#include "core/base/Messages.h"
#include "core/cut/BlockCutter.h"
#include "core/cut/CharacterInfo.h"
#include "core/cut/MeasuredCutter.h"
#include "core/write/ResultWriter.h"
#include "support/Door.h"
#include "support/MemoryOutput.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace vellomar;
using namespace vellomar::test;

namespace {

// The pieces of `text`, handed over in stretches that end at `cuts` (offsets of
// character starts), as "piece|piece|…".
template <typename Cutter>
std::string pieces(Cutter &cutter, const std::string &text, const std::vector<size_t> &cuts = {})
{
    MemoryOutput out;
    size_t from = 0;
    for (size_t to : cuts) {
        cutter.feed(text.data() + from, text.data() + to, out);
        from = to;
    }
    cutter.feed(text.data() + from, text.data() + text.size(), out);
    if (!cutter.finish(out))
        return "<blank>";
    EXPECT_EQ(out.bytes.size() < 2 ? "\r\n" : out.bytes.substr(out.bytes.size() - 2), "\r\n");
    std::string joined;
    for (char c : out.bytes) {
        if (c == '\r')
            continue;
        joined += c == '\n' ? '|' : c;
    }
    if (!joined.empty())
        joined.pop_back();
    EXPECT_EQ(cutter.pieceCount(), std::count(out.bytes.begin(), out.bytes.end(), '\n'));
    return joined;
}

// The pieces by `rule`.
std::string cut(const std::string &text, int width, const CutRule &rule, const std::vector<size_t> &cuts = {})
{
    MeasuredCutter cutter(width, rule);
    return pieces(cutter, text, cuts);
}

const CutRule Units{CountBy::Units};
const CutRule Chars{CountBy::Chars};
const CutRule Graphemes{CountBy::Graphemes};
const CutRule Columns{CountBy::Columns};
const CutRule ColumnsAmbiguousWide{CountBy::Columns, true};
const CutRule UnitsPunctuation{CountBy::Units, false, true};
const CutRule CharsPunctuation{CountBy::Chars, false, true};
const CutRule ColumnsPunctuation{CountBy::Columns, false, true};

struct RuleCase
{
    const char *name;
    CutRule rule;
    int width;
    std::string text;
    std::string pieces;
};

void PrintTo(const RuleCase &c, std::ostream *os)
{
    *os << c.name;
}

const std::string Family = "👨\u200d👩\u200d👧";  // one grapheme of five characters
const std::string Flag = "🇨🇳";                 // one grapheme of two
const std::string ETwoMarks = "e\u0301\u0302"; // one grapheme of three

const RuleCase ruleCases[] = {
    {"units: a pair weighs two", Units, 2, "a😀b", "a|😀|b"},
    {"chars: a pair weighs one", Chars, 2, "a😀b😀c", "a😀|b😀|c"},
    {"chars: marks count", Chars, 2, "x" + ETwoMarks + "y", "xe|\u0301\u0302|y"},
    {"chars: line breaks go", Chars, 3, "ab\r\ncd\ref\ngh", "abc|def|gh"},
    {"graphemes: a family and a flag at the cut", Graphemes, 3, "ab" + Family + Flag + "c",
     "ab" + Family + "|" + Flag + "c"},
    {"graphemes: a letter with two marks", Graphemes, 2, "x" + ETwoMarks + "y", "x" + ETwoMarks + "|y"},
    {"graphemes: a mark after a line break joins the letter", Graphemes, 1, "ae\r\n\u0301b", "a|e\u0301|b"},
    {"graphemes: Hangul syllables and jamo", Graphemes, 2, "한국\u1100\u1161\u11A8어", "한국|\u1100\u1161\u11A8어"},
    {"columns: ASCII and CJK", Columns, 4, "ab中文cd", "ab中|文cd"},
    {"columns: a wide character is not split", Columns, 2, "a中文", "a|中|文"},
    {"columns: narrower than one wide character", Columns, 1, "中文", "中|文"},
    {"columns: ambiguous ones narrow", Columns, 4, "“引”号", "“引”|号"},
    {"columns: ambiguous ones wide", ColumnsAmbiguousWide, 4, "“引”号", "“引|”号"},
    {"columns: marks take none", Columns, 2, "e\u0301e\u0301e\u0301", "e\u0301e\u0301|e\u0301"},
    {"columns: an emoji sequence takes two", Columns, 3, Family + "ab" + Flag, Family + "a|b" + Flag},
    {"columns: U+FE0F makes an emoji wide", Columns, 2, "\u2764\ufe0f\u2764\ufe0f", "\u2764\ufe0f|\u2764\ufe0f"},
    {"punctuation: off by default", Units, 3, "一二三，四", "一二三|，四"},
    {"punctuation: a closing mark hangs", UnitsPunctuation, 3, "一二三，四", "一二三，|四"},
    {"punctuation: a run of closing marks hangs", UnitsPunctuation, 3, "一二三。」四五", "一二三。」|四五"},
    {"punctuation: half-width marks hang", UnitsPunctuation, 3, "abc!) d", "abc!)| d"},
    {"punctuation: an opening mark moves", UnitsPunctuation, 3, "一二（三）", "一二|（三）"},
    {"punctuation: a run of opening marks moves", CharsPunctuation, 3, "一《「三」》", "一|《「三」》"},
    {"punctuation: a piece of opening marks only stays", UnitsPunctuation, 2, "（（（（a", "（（|（（|a"},
    {"punctuation: a text may start with a closing mark", UnitsPunctuation, 2, "，一二", "，一|二"},
    {"punctuation: in columns", ColumnsPunctuation, 4, "中文，字", "中文，|字"},
    {"blank text", Graphemes, 3, " \t\r\n ", "<blank>"},
};

class CutRules : public testing::TestWithParam<RuleCase>
{
};

TEST_P(CutRules, GiveThePieces)
{
    const RuleCase &c = GetParam();
    EXPECT_EQ(cut(c.text, c.width, c.rule), c.pieces);
}

INSTANTIATE_TEST_SUITE_P(Cases, CutRules, testing::ValuesIn(ruleCases),
                         [](const auto &test) { return testNameOf(test.param.name); });

TEST(MeasuredCutter, ZeroWidthFailsOnTextOnly)
{
    EXPECT_EQ(cut("  \r\n", 0, Graphemes), "<blank>");
    EXPECT_THROW(cut(" x", 0, Graphemes), Error);
    EXPECT_THROW(cut(" x", -1, Chars), Error);
}

// A random text of what the default rule meets: ASCII, CJK, pairs, line breaks.
std::string randomText(QRandomGenerator &random, int length)
{
    static const char *const parts[] = {"a", " ", "中", "文", "😀", "\r\n", "\r", "\n", "，", "é"};
    std::string text;
    for (int i = 0; i < length; ++i)
        text += parts[random.bounded(int(std::size(parts)))];
    return text;
}

// Offsets of every character start in `text`.
std::vector<size_t> characterStarts(const std::string &text)
{
    std::vector<size_t> starts;
    for (size_t at = 1; at < text.size(); ++at)
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            starts.push_back(at);
    return starts;
}

// Counting units or code points without the punctuation rule, the block cutter cuts
// as the measured one does.
TEST(MeasuredCutter, UnitsAndCodePointsCutAsTheBlockCutterDoes)
{
    QRandomGenerator random(14);
    for (const CutRule &rule : {Units, Chars}) {
        for (int round = 0; round < 300; ++round) {
            const std::string text = randomText(random, random.bounded(1, 200));
            const int width = random.bounded(1, 13);
            BlockCutter blocks(width, rule.count);
            EXPECT_EQ(cut(text, width, rule), pieces(blocks, text)) << text << " width " << width;
        }
    }
}

// The rule one character at a time, for a text whose characters all stand alone and
// hold no opening mark: a closing mark the rule looks at joins the piece under way,
// any other character starts a new piece when it does not fit.
std::string cutOneByOne(const std::string &text, int width, const CutRule &rule)
{
    std::string joined;
    std::int64_t filled = 0;
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    for (size_t at = 0; at < text.size();) {
        int length = 0;
        const unsigned char info = detail::characterInfo(decodeUtf8(s + at, length));
        const int weight = rule.count == CountBy::Columns ? detail::columnsOf(info, rule.ambiguousWide) : 1;
        const bool closing = rule.punctuation && (info & detail::Closing) != 0;
        if (at > 0 && !closing && filled + weight > width) {
            joined += '|';
            filled = 0;
        }
        filled += weight;
        joined.append(text, at, size_t(length));
        at += size_t(length);
    }
    return joined;
}

// Chinese text goes by runs of ideographs, placed by count, and closing marks between
// them: it must cut as one character at a time would, wherever its stretches end.
TEST(MeasuredCutter, ChineseRunsCutAsOneCharacterAtATime)
{
    // Ideographs from both ends of their block and from the lead E4, the E4 hexagrams of
    // one column, CJK extension A, full-width and ASCII closing marks, an ambiguous
    // closing mark, a full-width space, a half-width katakana, letters.
    static const char *const others[]
        = {"一", "丁", "鿿", "䷀", "㐀", "，", "。", "！", "、", "!", "·", "a", "1", "　", "ｱ"};
    const CutRule rules[] = {Graphemes,
                             Columns,
                             ColumnsAmbiguousWide,
                             ColumnsPunctuation,
                             {CountBy::Columns, true, true},
                             {CountBy::Graphemes, false, true},
                             CharsPunctuation,
                             UnitsPunctuation};
    QRandomGenerator random(22);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int length = random.bounded(1, 400);
        const int othersPercent = random.bounded(1, 40);
        for (int i = 0; i < length; ++i) {
            if (random.bounded(100) < othersPercent) {
                text += others[random.bounded(int(std::size(others)))];
            } else {
                const auto c = char32_t(random.bounded(0x4E00, 0xA000));
                text += QString::fromUcs4(&c, 1).toStdString();
            }
        }
        const CutRule &rule = rules[random.bounded(int(std::size(rules)))];
        const int width = random.bounded(1, 13);
        // Stretches that end anywhere, and often right after a mark, where a run may
        // reach the end of what has come.
        std::vector<size_t> cuts = characterStarts(text);
        std::erase_if(cuts, [&](size_t at) {
            const bool afterMark
                = at >= 3 && (text.compare(at - 3, 3, "，") == 0 || text.compare(at - 3, 3, "。") == 0);
            return random.bounded(afterMark ? 2 : 8) != 0;
        });
        const std::string expected = cutOneByOne(text, width, rule);
        EXPECT_EQ(cut(text, width, rule), expected) << text << " width " << width;
        EXPECT_EQ(cut(text, width, rule, cuts), expected) << text << " width " << width << ", in stretches";
    }
}

const std::string mixedText = "春眠不觉晓，「处处」闻啼鸟。\r\n" + Family + "ab" + Flag + Flag + "x" + ETwoMarks
    + "\r\n\u0301“夜来”（风雨）声……花落😀知多少！！\n한\u1100\u1161국";

const CutRule everyRule[] = {Units,
                             Chars,
                             Graphemes,
                             Columns,
                             ColumnsAmbiguousWide,
                             UnitsPunctuation,
                             CharsPunctuation,
                             {CountBy::Graphemes, false, true},
                             ColumnsPunctuation};

// Where a stretch ends must not matter: inside a grapheme, a run of marks, a CR LF.
TEST(MeasuredCutter, StretchBoundariesDoNotChangeTheResult)
{
    const std::vector<size_t> starts = characterStarts(mixedText);
    for (const CutRule &rule : everyRule) {
        for (int width : {1, 2, 3, 5, 8}) {
            const std::string whole = cut(mixedText, width, rule);
            EXPECT_EQ(cut(mixedText, width, rule, starts), whole) << "one character at a time, width " << width;
            for (size_t at : starts)
                EXPECT_EQ(cut(mixedText, width, rule, {at}), whole) << "split at " << at << " width " << width;
        }
    }
}

// Runs past what is kept whole still come out alike however the text arrives.
TEST(MeasuredCutter, LongRunsStayBoundedAndAlike)
{
    std::string marks;
    for (int i = 0; i < 40000; ++i)
        marks += "\u0301";
    std::string openings;
    for (int i = 0; i < 30000; ++i)
        openings += "（";
    const std::string text = "abe" + marks + "cd一" + openings + "二";
    std::vector<size_t> cuts;
    for (size_t at = 1000; at < text.size(); at += 1000) {
        size_t start = at;
        while ((static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            ++start;
        cuts.push_back(start);
    }
    for (const CutRule &rule : {Graphemes, ColumnsPunctuation}) {
        const std::string whole = cut(text, 100000, rule);
        EXPECT_EQ(cut(text, 100000, rule, cuts), whole);
    }
}

// A file read in chunks gives what the same text cut in memory gives, in every rule.
TEST(MeasuredCutter, StreamIsTheTextInMemory)
{
    QTemporaryDir dir;
    std::string text;
    while (text.size() < 300000)
        text += mixedText;
    const QByteArray utf8 = QByteArray::fromStdString(text);
    const QString source = writeFile(dir.filePath(QStringLiteral("source.txt")), utf8);
    const QString gbSource
        = writeFile(dir.filePath(QStringLiteral("gb.txt")), QStringEncoder("GB18030")(QString::fromUtf8(utf8)));
    for (const CutRule &rule : everyRule) {
        const CutBytes inMemory = cutUtf8Text(utf8, 7, nullptr, rule);
        for (const QString &path : {source, gbSource}) {
            QFile in(path);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            const QString out = dir.filePath(QStringLiteral("out.txt"));
            ResultWriter writer(native(out));
            const CutSummary summary = cutStream(in, path, 7, writer, nullptr, ReadAs::Auto, rule);
            writer.commit();
            EXPECT_EQ(readFile(out), inMemory.utf8) << path.toStdString();
            EXPECT_EQ(summary.pieces, inMemory.pieces);
        }
    }
}

// The README and the manual page list exactly the marks that the punctuation rule
// keeps off a line's start and end.
TEST(PunctuationRule, TheDocumentsListTheMarksTheCodeKeeps)
{
    using CharacterSet = std::set<char32_t>;
    CharacterSet closing;
    CharacterSet opening;
    const unsigned char *info = detail::bmpCharacterInfo();
    for (char32_t c = 0; c < 0x10000; ++c) {
        if ((info[c] & detail::Closing) != 0)
            closing.insert(c);
        if ((info[c] & detail::Opening) != 0)
            opening.insert(c);
    }
    const auto marksIn = [](const QString &text) {
        CharacterSet marks;
        for (const char32_t c : text.toUcs4())
            if (!QChar::isSpace(c))
                marks.insert(c);
        return marks;
    };
    const QString readme = QString::fromUtf8(readFile(QStringLiteral(VELLOMAR_SOURCE_DIR "/README.md")));
    const auto tableRow = [&](const QString &kind) {
        const QRegularExpressionMatch row
            = QRegularExpression(QStringLiteral("\\n\\| %1 \\|[^|]*\\|(.*) \\|\\n").arg(kind)).match(readme);
        EXPECT_TRUE(row.hasMatch()) << kind.toStdString();
        return marksIn(row.captured(1));
    };
    EXPECT_EQ(tableRow(QStringLiteral("closing")), closing);
    EXPECT_EQ(tableRow(QStringLiteral("opening")), opening);

    QString manual = QString::fromUtf8(readFile(QStringLiteral(VELLOMAR_SOURCE_DIR "/packaging/man/vellomar-cli.1")));
    static const QRegularExpression escape(QStringLiteral("\\\\\\[u([0-9A-F]{4})\\]"));
    for (QRegularExpressionMatch m = escape.match(manual); m.hasMatch(); m = escape.match(manual))
        manual.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toUShort(nullptr, 16)));
    const auto listAfter = [&](const QString &title) {
        const QRegularExpressionMatch list
            = QRegularExpression(QStringLiteral("\\n%1\\n(.*)\\nand half-width (.*)\\n").arg(title)).match(manual);
        EXPECT_TRUE(list.hasMatch()) << title.toStdString();
        return marksIn(list.captured(1) + list.captured(2));
    };
    EXPECT_EQ(listAfter(QStringLiteral("closing marks")), closing);
    EXPECT_EQ(listAfter(QStringLiteral("opening marks")), opening);
}

} // namespace
