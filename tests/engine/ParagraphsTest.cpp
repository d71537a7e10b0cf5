// Paragraphs kept apart: each cut on its own, blank lines kept as empty lines.

#include "core/cut/CutPipeline.h"
#include "core/pipeline/CutTemplates.h"
#include "support/MemoryOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace vellomar;

namespace {

// What one cut gives: the bytes written, the lines written and the source lines read. Comparing
// all three catches a wrong count even where the bytes agree.
struct Cut
{
    std::string bytes;
    std::int64_t pieces = 0;
    std::int64_t records = 0;
    friend bool operator==(const Cut &, const Cut &) = default;
    friend void PrintTo(const Cut &cut, std::ostream *os)
    {
        *os << cut.pieces << " pieces of " << cut.records << " records: " << testing::PrintToString(cut.bytes);
    }
};

// The text handed to the pipeline in stretches that end where `cuts` say, moved on
// to the next character's start.
Cut cutInStretches(std::string_view text, int width, const CutRule &rule, const std::vector<std::size_t> &cuts = {})
{
    // Offsets in `cuts` must not exceed the text's size. One that is not past the last stretch's
    // end is skipped, so duplicates and steps back do no harm.
    MemoryOutput out;
    CutPipeline<MemoryOutput> pipeline(width, out, rule);
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        // Continuation bytes are 10xxxxxx, so a cut at 1 or 2 in "中" moves to 3 and no stretch
        // splits a character.
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            ++cut;
        if (cut <= at)
            continue;
        pipeline.feed(text.data() + at, text.data() + cut);
        at = cut;
    }
    // The rest of the text, or an empty stretch when the last cut fell at its end.
    pipeline.feed(text.data() + at, text.data() + text.size());
    // Must come before `out.bytes` is copied, so that whatever `finish` still writes is in the
    // result.
    const CutSummary summary = pipeline.finish();
    return {out.bytes, summary.pieces, summary.records};
}

CutRule rule(ParagraphMode mode, int indent = KeepIndent, CountBy count = CountBy::Units, bool punctuation = false)
{
    CutRule rule;
    rule.paragraphs = mode;
    rule.indent = indent;
    rule.count = count;
    rule.punctuation = punctuation;
    return rule;
}

constexpr auto Join = ParagraphMode::Join;
constexpr auto Lines = ParagraphMode::Lines;
constexpr auto Blank = ParagraphMode::Blank;
constexpr auto Indent = ParagraphMode::Indent;

// One row of a table test. `width` is in whatever `rule.count` counts, and `what` names the row
// when it fails.
struct Case
{
    const char *what;
    std::string text;
    int width;
    CutRule rule;
    std::string expected;
};

// U+3000, the ideographic space that indents Chinese paragraphs.
const std::string S = "\u3000";

TEST(Paragraphs, EachModeFindsItsParagraphs)
{
    // Lines of a hard-wrapped text, breaks of every kind, a blank line of blanks
    // and controls, an indented paragraph.
    const std::string text = S + S + "一二三\r\n四五\r" + " \t\x01" + S + "\n" + S + "六七\n八\r\n";
    // Width 4 counts the indent too. With the blanks kept, S六七八 is 4 units and fills one line;
    // with indent 2 it becomes SS六七八, 5 units, and 八 moves to the next. The control makes no
    // difference to a line being blank, yet it is neither an indent that starts a paragraph nor a
    // blank that gets stripped.
    const Case cases[] = {
        {"join keeps today's rule", text, 4, rule(Join),
         S + S + "一二\r\n三四五 \r\n\t\x01" + S + S + "\r\n六七八\r\n"},
        {"lines", text, 4, rule(Lines), S + S + "一二\r\n三\r\n四五\r\n\r\n" + S + "六七\r\n八\r\n"},
        {"blank", text, 4, rule(Blank), S + S + "一二\r\n三四五\r\n\r\n" + S + "六七八\r\n"},
        {"indent", text, 4, rule(Indent), S + S + "一二\r\n三四五\r\n\r\n" + S + "六七八\r\n"},
        {"indent 2 replaces the leading blanks", text, 4, rule(Indent, 2),
         S + S + "一二\r\n三四五\r\n\r\n" + S + S + "六七\r\n八\r\n"},
        {"indent 0 removes them", text, 4, rule(Blank, 0), "一二三四\r\n五\r\n\r\n六七八\r\n"},
        {"join with an indent", "\r\n \t" + S + "ab\ncd", 3, rule(Join, 1), S + "ab\r\ncd\r\n"},
        {"a blank line at the start and the end, no final break", " \nab\n\t", 5, rule(Lines), "\r\nab\r\n\r\n"},
        {"an empty line between two breaks of each kind", "a\r\n\r\rb\n\nc", 5, rule(Blank),
         "a\r\n\r\n\r\nb\r\n\r\nc\r\n"},
        {"a line indented with a control continues the paragraph",
         "ab\n\x01"
         "cd\n ef",
         9, rule(Indent),
         "ab\x01"
         "cd\r\n ef\r\n"},
        {"a paragraph's later lines keep their blanks", "ab\n  cd", 9, rule(Blank, 2), S + S + "ab  cd\r\n"},
        {"a blank text gives nothing", " \r\n" + S + "\n\t\n", 3, rule(Lines), ""},
        {"a blank text gives nothing, indent or not", S + "\n", 3, rule(Join, 2), ""},
        {"width 1", "ab\n\ncd", 1, rule(Blank, 1), S + "\r\na\r\nb\r\n\r\n" + S + "\r\nc\r\nd\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cutInStretches(c.text, c.width, c.rule).bytes, c.expected) << c.what;
}

TEST(Paragraphs, EachParagraphIsCutOnItsOwnInEveryCount)
{
    // Skips the whole test, since its table mixes rows that need the measured cutter with rows
    // that may not.
    if (!MeasuredCutter::available())
        GTEST_SKIP() << "a build without ICU counts no columns or graphemes";
    // The count starts afresh, a cluster never spans two paragraphs, and no mark
    // crosses a paragraph's end.
    const Case cases[] = {
        {"chars", "a😀b\ncd😀e", 2, rule(Lines, KeepIndent, CountBy::Chars), "a😀\r\nb\r\ncd\r\n😀e\r\n"},
        {"units", "a😀b\ncd", 2, rule(Lines), "a\r\n😀\r\nb\r\ncd\r\n"},
        {"graphemes", "ae\n\u0301f", 1, rule(Lines, KeepIndent, CountBy::Graphemes), "a\r\ne\r\n\u0301\r\nf\r\n"},
        {"columns", "中a\n\u0301中", 3, rule(Lines, KeepIndent, CountBy::Columns), "中a\r\n\u0301中\r\n"},
        {"closing marks start a paragraph", "一二\n。三四", 2, rule(Lines, KeepIndent, CountBy::Units, true),
         "一二\r\n。三\r\n四\r\n"},
        {"opening marks end one", "一《\n三", 2, rule(Lines, KeepIndent, CountBy::Units, true), "一《\r\n三\r\n"},
        {"with the indent", "\u3000“一二", 3, rule(Lines, 2, CountBy::Chars, true), S + S + "\r\n“一二\r\n"},
    };
    // Some rows to trace: 😀 is 2 units but 1 char, so a😀b at width 2 gives a, 😀, b by units and
    // a😀, b by chars. In the last row SS“ would fill 3 chars with an opening mark at the line's
    // end, so the mark moves down to 一二.
    for (const Case &c : cases)
        EXPECT_EQ(cutInStretches(c.text, c.width, c.rule).bytes, c.expected) << c.what;
}

TEST(Paragraphs, TheReportCountsRecordsAndEveryLineWritten)
{
    // Four records: ab, an empty line, cdef and a line of one blank. Five pieces: ab, an empty
    // line, cde, f and an empty line.
    EXPECT_EQ(cutInStretches("ab\r\n\r\ncdef\r\n \n", 3, rule(Blank)), (Cut{"ab\r\n\r\ncde\r\nf\r\n\r\n", 5, 4}));
    // A blank text writes nothing, not even its empty lines, but its records are still counted.
    EXPECT_EQ(cutInStretches(" \n\n", 3, rule(Blank)), (Cut{"", 0, 2}));
}

TEST(Paragraphs, AWidthBelowOneIsRefusedOnlyOnceATextProvesNotBlank)
{
    EXPECT_EQ(cutInStretches("\n \n", 0, rule(Lines, 2)).bytes, "");
    // The same width passes over the blank first line; it is the x on the second that makes it
    // throw.
    EXPECT_THROW(cutInStretches("\n x", 0, rule(Lines)), Error);
}

// Blanks that start a line wait for the line to prove blank or not, past what memory
// keeps for them too.
TEST(Paragraphs, ALineOfManyBlanksIsKeptWholeOrDroppedWhole)
{
    // Longer than what is held in memory, so the waiting blanks must go past that limit.
    const std::size_t many = ParagraphSplitter::HeldInMemory + 5000;
    std::string blanks;
    // Three turns add 5 bytes: S takes 3, the space and the control 1 each. The mix has blanks of
    // both lengths, and cuts can land inside an S.
    for (std::size_t i = 0; blanks.size() < many; ++i)
        blanks += i % 3 == 0 ? S : i % 3 == 1 ? " " : "\x01";
    // Offset 3 ends a stretch right after the first line. In the mixed blanks 70000 is the last
    // byte of an S and moves to 70001, so the next cut is skipped; in the plain spaces further
    // down the two make a stretch of one byte.
    const std::vector<std::size_t> cuts = {3, 70000, 70001, many / 2, many - 2};
    const Cut kept = cutInStretches("ab\n" + blanks + "x", 1 << 30, rule(Blank), cuts);
    EXPECT_EQ(kept.bytes, "ab" + blanks + "x\r\n");
    const Cut dropped = cutInStretches("ab\n" + blanks + "\nx", 1 << 30, rule(Blank), cuts);
    EXPECT_EQ(dropped.bytes, "ab\r\n\r\nx\r\n");
    // Stripping stops at the control: the spaces go, while \x01 stays behind the new indent.
    const Cut stripped = cutInStretches("ab\n" + std::string(many, ' ') + "\x01x", 1 << 30, rule(Lines, 1), cuts);
    EXPECT_EQ(stripped.bytes, S + "ab\r\n" + S + "\x01x\r\n");
}

Cut modelCut(std::string_view text, int width, const CutRule &rule);

// A paragraph longer than a source's read slice (256 KiB), its lines hard-wrapped,
// read from a source as a file is, in every mode.
TEST(Paragraphs, AParagraphLongerThanAReadSlice)
{
    std::string text = S + S;
    for (int line = 0; line < 12000; ++line) {
        text += "一二三四五六七八九十，";
        if (line % 10000 == 9999)
            (text += "\r\n\r\n") += S + S;
        else
            text += "\n";
    }
    ASSERT_GT(text.size(), std::size_t(1) << 18);
    for (const ParagraphMode mode : {Lines, Blank, Indent}) {
        CutJob job;
        job.width = 7;
        job.rule = rule(mode, 1);
        // Hands out the text in reads as large as asked for, and 0 bytes at its end. It only views
        // `text`, which must outlive it.
        struct Source : ByteSource
        {
            std::string_view bytes;
            std::size_t at = 0;
            std::size_t read(char *to, std::size_t size) override
            {
                const std::size_t n = std::min(size, bytes.size() - at);
                std::copy_n(bytes.data() + at, n, to);
                at += n;
                return n;
            }
            void rewind() override { at = 0; }
            std::int64_t size() const override { return std::int64_t(bytes.size()); }
        } source;
        source.bytes = text;
        MemoryOutput out;
        const CutSummary summary = cutSource(source, job, out);
        const Cut expected = modelCut(text, job.width, job.rule);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((Cut{out.bytes, summary.pieces, summary.records}), expected) << int(mode);
    }
}

// An independent model: the lines, the paragraphs they make, and each paragraph cut
// as a whole text of its own.
std::vector<std::string> linesOf(std::string_view text)
{
    std::vector<std::string> lines;
    std::string line;
    // Whether bytes came after the last break. A last line without a break counts as a line, while
    // a text that ends in a break gets no empty line after it.
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // CR LF is one break, but LF CR is two: "a\r\n\rb" gives a, an empty line and b.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.push_back(line);
            line.clear();
            open = false;
        } else {
            line += text[i];
            open = true;
        }
    }
    if (open)
        lines.push_back(line);
    return lines;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// Blank means only bytes up to 0x20, controls included, and U+3000; an empty line is blank too.
// The cast matters where char is signed: the bytes of 中 would be negative there and pass as
// blanks.
bool isBlank(std::string_view line)
{
    for (std::size_t i = 0; i < line.size();)
        if (static_cast<unsigned char>(line[i]) <= 0x20)
            ++i;
        else if (startsWith(line.substr(i), S))
            i += 3;
        else
            return false;
    return true;
}

// Narrower than isBlank: a control is no indent, so "\x01cd" continues a paragraph in Indent mode.
bool isIndented(std::string_view line)
{
    return startsWith(line, " ") || startsWith(line, "\t") || startsWith(line, S);
}

std::string withIndent(std::string paragraph, int indent)
{
    if (indent == KeepIndent)
        return paragraph;
    std::size_t at = 0;
    // Steps over one leading blank at a time, 1 byte for a space or tab and 3 for U+3000. An
    // indent of 0 therefore only strips.
    while (at < paragraph.size() && isIndented(std::string_view(paragraph).substr(at)))
        at += paragraph[at] == ' ' || paragraph[at] == '\t' ? 1u : 3u;
    std::string indented;
    for (int i = 0; i < indent; ++i)
        indented += S;
    return indented + paragraph.substr(at);
}

Cut modelCut(std::string_view text, int width, const CutRule &rule)
{
    // Join with the indent kept leaves cutText nothing to do about paragraphs: the model finds
    // them and sets their indent itself, and relies on cutText only to cut one run of text.
    CutJob whole;
    whole.width = width;
    whole.rule = rule;
    whole.rule.paragraphs = Join;
    whole.rule.indent = KeepIndent;
    const std::vector<std::string> lines = linesOf(text);
    Cut cut;
    cut.records = std::int64_t(lines.size());
    const auto cutParagraph = [&](const std::string &paragraph) {
        const CutText pieces = vellomar::cutText(withIndent(paragraph, rule.indent), whole);
        cut.bytes += pieces.bytes;
        cut.pieces += pieces.pieces;
    };
    if (rule.paragraphs == Join) {
        std::string paragraph;
        for (const std::string &line : lines)
            paragraph += line;
        // With an indent asked for, a blank text is left out here, so no indent is written for it.
        if (!isBlank(paragraph) || rule.indent == KeepIndent)
            cutParagraph(paragraph);
        return cut;
    }
    std::string paragraph;
    bool open = false;
    bool anyText = false;
    for (const std::string &line : lines) {
        const bool blank = isBlank(line);
        // The first line with text after a blank one, or at the start, opens a paragraph in each
        // of these modes. Lines opens one at each further line with text, Indent only at an
        // indented one, and Blank at none.
        const bool starts
            = !blank && (!open || rule.paragraphs == Lines || (rule.paragraphs == Indent && isIndented(line)));
        // The open paragraph is cut before the blank line is written, which keeps the output in
        // the text's order.
        if ((blank || starts) && open)
            cutParagraph(paragraph);
        if (blank) {
            cut.bytes += "\r\n";
            ++cut.pieces;
            open = false;
            continue;
        }
        anyText = true;
        if (starts)
            paragraph.clear();
        paragraph += line;
        open = true;
    }
    if (open)
        cutParagraph(paragraph);
    // The empty lines written so far are taken back when no line had text; `records` stays, so "
    // \n\n" gives 0 pieces of 2 records.
    if (!anyText) {
        cut.bytes.clear();
        cut.pieces = 0;
    }
    return cut;
}

TEST(Paragraphs, RandomTextsAreCutAsTheModelCutsThem)
{
    // Lone CR and LF can meet and form one break. The rest brings in marks that may not end or
    // start a line, clusters of several characters, a halfwidth letter and one of ambiguous width.
    const std::string_view alphabet[] = {
        "a",    "b", "中", "文", "，",   "。", "（",      "“",  "”", " ", "\t",
        "\x01", S,   "\r", "\n", "\r\n", "😀",  "e\u0301", "🇨🇳", "ｱ", "·",
    };
    const CountBy counts[] = {CountBy::Units, CountBy::Chars, CountBy::Graphemes, CountBy::Columns};
    const ParagraphMode modes[] = {Join, Lines, Blank, Indent};
    const int indents[] = {KeepIndent, 0, 2, 8};
    // A fixed seed, so that a failing round comes back on the next run of the same build.
    std::mt19937 random(20261216);
    // Gives 0 to n - 1. `n` must be at least 1, since n - 1 would wrap around at 0.
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        // Lengths of 0 to 39 and 0 to 159 pieces in turn, so empty texts come up too.
        const std::size_t length = below(round % 2 == 0 ? 40 : 160);
        for (std::size_t i = 0; i < length; ++i)
            text += alphabet[below(std::size(alphabet))];
        CutRule r = rule(modes[below(4)], indents[below(4)], counts[below(4)], below(2) == 1);
        r.ambiguousWide = r.count == CountBy::Columns && below(2) == 1;
        // Without the measured cutter the rule is built anew with no punctuation, counting units
        // in place of graphemes and chars in place of the rest.
        if (!BlockCutter::cuts(r) && !MeasuredCutter::available())
            r = rule(r.paragraphs, r.indent, r.count == CountBy::Graphemes ? CountBy::Units : CountBy::Chars);
        const int width = 1 + int(below(12));
        std::vector<std::size_t> cuts;
        for (std::size_t i = below(4); i > 0; --i)
            cuts.push_back(below(text.size() + 1));
        // Sorted because cutInStretches skips a cut that lies behind the last one; cuts[0] is then
        // also the smallest, used for the split below.
        std::sort(cuts.begin(), cuts.end());

        const Cut expected = modelCut(text, width, r);
        ASSERT_EQ(cutInStretches(text, width, r, cuts), expected)
            << testing::PrintToString(text) << " width " << width << " mode " << int(r.paragraphs) << " indent "
            << r.indent << " count " << int(r.count) << " punctuation " << r.punctuation;
        CutJob job;
        job.width = width;
        job.rule = r;
        const std::string_view parts[] = {std::string_view(text).substr(0, cuts.empty() ? 0 : cuts[0]),
                                          std::string_view(text).substr(cuts.empty() ? 0 : cuts[0])};
        // The bound is worked out from the parts without cutting, and must never be below the size
        // of the real result. The split may fall inside a character here.
        ASSERT_LE(std::ptrdiff_t(expected.bytes.size()), cutSizeBound(parts, job));
    }
}

} // namespace
