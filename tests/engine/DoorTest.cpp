// The door in standard C++ alone: this suite links the engine without Qt.

#include "core/cut/BlockCutter.h"
#include "core/cut/MeasuredCutter.h"
#include "core/pipeline/Cut.h"
#include "core/pipeline/CutTemplates.h"
#include "core/pipeline/LoadText.h"
#include "support/MemoryOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace vellomar;

namespace {

// Whether this build cuts by `rule`: a build without ICU has no measured cutter.
bool runsHere(const CutRule &rule)
{
    return BlockCutter::cuts(rule) || MeasuredCutter::available();
}

// A source in memory, handed out in reads of at most `slice` bytes.
class MemorySource : public ByteSource
{
public:
    explicit MemorySource(std::string bytes, std::size_t slice = std::string::npos, bool canRewind = true)
        : m_bytes(std::move(bytes))
        , m_slice(slice)
        , m_canRewind(canRewind)
    {
    }

    std::size_t read(char *to, std::size_t size) override
    {
        const std::size_t n = std::min({size, m_slice, m_bytes.size() - m_at});
        std::memcpy(to, m_bytes.data() + m_at, n);
        m_at += n;
        return n;
    }
    void rewind() override
    {
        if (!m_canRewind)
            throw Error("cannot go back");
        m_at = 0;
        ++rewinds;
    }
    std::int64_t size() const override { return std::int64_t(m_bytes.size()); }

    int rewinds = 0;

private:
    std::string m_bytes;
    std::size_t m_slice;
    bool m_canRewind;
    std::size_t m_at = 0;
};

struct Cut
{
    std::string bytes;
    std::int64_t pieces;
    friend bool operator==(const Cut &, const Cut &) = default;
    friend void PrintTo(const Cut &cut, std::ostream *os)
    {
        *os << cut.pieces << " pieces: " << testing::PrintToString(cut.bytes);
    }
};

Cut viaSource(const std::string &bytes, const CutJob &job, std::size_t slice = std::string::npos)
{
    MemorySource source(bytes, slice);
    MemoryOutput out;
    const CutSummary summary = cutSource(source, job, out);
    return {out.bytes, summary.pieces};
}

// The window's way: the whole text loaded, then cut from memory in two parts.
Cut viaLoadedText(const std::string &bytes, const CutJob &job)
{
    MemorySource source(bytes);
    const LoadedText text = loadText(source);
    const std::string_view whole = text.utf8;
    const std::string_view parts[] = {whole.substr(0, whole.size() / 2), whole.substr(whole.size() / 2)};
    const CutText cut = cutText(parts, job, nullptr, text.encoding);
    return {cut.bytes, cut.pieces};
}

// A page's way: the source pushed in slices of `slice` bytes, each gone once pushed,
// and pushed again from its start when the cut asks.
Cut viaPushed(const std::string &bytes, const CutJob &job, std::size_t slice, int *passes = nullptr)
{
    MemorySink out(5); // blocks that split characters
    PushedCut cut(job, out, std::int64_t(bytes.size()));
    for (int pass = 1; pass <= 2; ++pass) {
        if (passes)
            *passes = pass;
        bool again = false;
        for (std::size_t at = 0; at < bytes.size() && !again; at += slice) {
            std::string piece = bytes.substr(at, slice);
            again = !cut.push(piece.data(), piece.size());
            piece.assign(piece.size(), '\xFF');
        }
        if (again)
            continue;
        if (const std::optional<CutSummary> summary = cut.end())
            return {out.bytes, summary->pieces};
    }
    ADD_FAILURE() << "asked for the source a third time";
    return {};
}

CutJob job(int width, CountBy count = CountBy::Units, bool punctuation = false,
           ResultEncoding encoding = ResultEncoding::Utf8, LineEnd lineEnd = LineEnd::CrLf)
{
    CutJob job;
    job.width = width;
    job.rule.count = count;
    job.rule.punctuation = punctuation;
    job.form = {encoding, lineEnd};
    return job;
}

const std::string Sources[] = {
    "一二三四五六七八九十\r\n甲乙丙丁，戊己庚。\nabc\rdef",
    "\xEF\xBB\xBF“你好”，世界！🙂👍🏽\r\n\r\n第二段",
    // GB18030 without a mark: 中文 and FE 59, which GB18030-2022 reads as U+9FB4;
    // then with GB18030's own mark.
    "\xD6\xD0\xCE\xC4\xFE\x59\r\n\xA3\xAC\xA1\xA3\xB0\xA1", "\x84\x31\x95\x33\xD6\xD0\xCE\xC4",
    std::string("\xFF\xFE\x2D\x4E\x87\x65\x3D\xD8\x42\xDE\x0D\x00\x0A\x00\x61\x00", 16), // 中文🙂 CR LF a
    std::string("\xFE\xFF\x4E\x2D\x65\x87\x00\x0A\x00\x62", 10),                         // 中文 LF b
};

// A file's bytes, read whole or a byte at a time (so that every character is split
// between two reads), pushed in slices, and the window's way, through the text loaded
// whole, give the same result in every form.
TEST(Door, ASourceReadInSlicesOrLoadedWholeGivesTheSameResult)
{
    const CutJob jobs[] = {
        job(3),
        job(4, CountBy::Columns, true),
        job(2, CountBy::Graphemes, false, ResultEncoding::Gb18030),
        job(5, CountBy::Chars, true, ResultEncoding::Utf16LE, LineEnd::Lf),
        job(3, CountBy::Units, false, ResultEncoding::SameAsSource),
        job(1, CountBy::Units, false, ResultEncoding::Utf8WithMark),
    };
    for (const std::string &source : Sources) {
        for (const CutJob &j : jobs) {
            if (!runsHere(j.rule))
                continue;
            const Cut whole = viaSource(source, j);
            EXPECT_EQ(viaSource(source, j, 1), whole) << testing::PrintToString(source);
            for (const std::size_t slice : {1U, 3U, 1000U})
                EXPECT_EQ(viaPushed(source, j, slice), whole) << testing::PrintToString(source) << slice;
            EXPECT_EQ(viaLoadedText(source, j), whole) << testing::PrintToString(source);
        }
    }
}

TEST(Door, Gb18030IsReadAndWrittenBackInItsOwnEncoding)
{
    const std::string source = "\xD6\xD0\xCE\xC4\xFE\x59";
    EXPECT_EQ(viaSource(source, job(2)), (Cut{"中文\r\n\u9FB4\r\n", 2}));
    EXPECT_EQ(viaSource(source, job(2, CountBy::Units, false, ResultEncoding::SameAsSource, LineEnd::Lf)),
              (Cut{"\xD6\xD0\xCE\xC4\n\xFE\x59\n", 2}));
}

TEST(Door, AnUnmarkedSourceThatIsNotUtf8IsReadAgainFromItsStart)
{
    const std::string gb18030 = "\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4";
    MemorySource again(gb18030);
    MemoryOutput out;
    EXPECT_EQ(cutSource(again, job(3), out).pieces, 2);
    EXPECT_EQ(again.rewinds, 1);
    EXPECT_EQ(out.bytes, "中文中\r\n文\r\n");

    MemorySource once(gb18030, std::string::npos, false);
    EXPECT_THROW(cutSource(once, job(3), out), Error);

    // Told its encoding, a source is read once, as it streams.
    CutJob told = job(3);
    told.readAs = ReadAs::Gb18030;
    MemorySource stream(gb18030, 3, false);
    MemoryOutput streamed;
    EXPECT_EQ(cutSource(stream, told, streamed).pieces, 2);
    EXPECT_EQ(streamed.bytes, "中文中\r\n文\r\n");
}

// Sources of many chunks pushed in slices that split characters and chunks: the
// same result as read; an unmarked one that is not UTF-8 read again from its start,
// from what is held of it where all of it is, else asked for again.
TEST(Door, APushedSourceIsCutAsARead)
{
    std::string chinese;
    for (int i = 0; chinese.size() < 700'000; ++i)
        chinese += i % 97 == 0 ? "\r\n" : i % 13 == 0 ? "，😀" : "中文字";
    std::string withAFault = chinese;
    withAFault[400'000] = '\xFF'; // one fault in this many characters still counts as UTF-8
    std::string utf16le = "\xFF\xFE";
    for (std::size_t i = 0; i < 300'000; ++i)
        utf16le += std::string(i % 50 == 0 ? "\x3D\xD8\x00\xDE" : "\x2D\x4E", i % 50 == 0 ? 4 : 2);
    std::string gb18030;
    for (int i = 0; gb18030.size() < 600'000; ++i)
        gb18030 += i % 97 == 0 ? "\r\n" : "\xD6\xD0\xCE\xC4\xFE\x59";
    // UTF-8 for longer than the start that is kept (16 MiB), then GB18030: asked for
    // again.
    std::string turning;
    while (turning.size() <= std::size_t(18) << 20)
        turning += chinese;
    turning += gb18030;
    struct Case
    {
        const std::string &bytes;
        int passes;
    };
    const Case cases[] = {{chinese, 1}, {withAFault, 1}, {utf16le, 1}, {gb18030, 1}, {turning, 2}};
    for (const Case &c : cases) {
        for (const std::size_t slice : {std::size_t(65'537), std::size_t(1) << 20}) {
            int passes = 0;
            EXPECT_EQ(viaPushed(c.bytes, job(7), slice, &passes), viaSource(c.bytes, job(7))) << slice;
            EXPECT_EQ(passes, c.passes) << slice;
        }
    }

    // A short source found not UTF-8 at its end, read again from what is held of it.
    int passes = 0;
    EXPECT_EQ(viaPushed("\xD6\xD0\xCE\xC4", job(1), 3, &passes), (Cut{"中\r\n文\r\n", 2}));
    EXPECT_EQ(passes, 1);

    // Marked as UTF-8 and not UTF-8: refused, as when read.
    MemorySink out;
    PushedCut marked(job(3), out, 5);
    EXPECT_TRUE(marked.push("\xEF\xBB\xBF", 3));
    EXPECT_TRUE(marked.push("\xD6\xD0", 2));
    EXPECT_THROW(marked.end(), Error);
}

TEST(Door, ABlankTextGivesNothingInAnyFormAndAWidthBelowOneIsRefusedForAnyOther)
{
    if (!MeasuredCutter::available())
        GTEST_SKIP() << "a build without ICU counts no columns or graphemes";
    for (const ResultEncoding encoding : {ResultEncoding::Utf8WithMark, ResultEncoding::Utf16LE}) {
        EXPECT_EQ(viaSource(" \t\r\n\r\n", job(3, CountBy::Units, false, encoding)), (Cut{"", 0}));
        EXPECT_EQ(viaLoadedText(" \t\r\n", job(0, CountBy::Columns, false, encoding)), (Cut{"", 0}));
    }
    EXPECT_THROW(viaSource("a", job(0)), Error);
    EXPECT_THROW(viaLoadedText("a", job(-1, CountBy::Graphemes)), Error);
}

// In a text held as the window's text area holds it, a lone LF is a display break
// inside a line: every mode cuts as if it were not there, also where a part ends
// between a CR and its LF.
TEST(Door, DisplayBreaksOfATextAreaAreNoLineEnds)
{
    const std::string text = "\u3000\u3000一二三四五\r\n六七八\r\n\r\n  九十甲乙丙\r\n丁";
    const std::string shown = "\u3000\u3000一二\n三四五\r\n六\n七\n八\r\n\r\n  九十甲\n乙丙\r\n丁";
    for (const ParagraphMode mode :
         {ParagraphMode::Join, ParagraphMode::Lines, ParagraphMode::Blank, ParagraphMode::Indent}) {
        CutJob job;
        job.width = 4;
        job.rule.paragraphs = mode;
        const std::string expected = cutText(text, job).bytes;
        for (std::size_t split = 0; split <= shown.size(); ++split) {
            const std::string_view parts[]
                = {std::string_view(shown).substr(0, split), std::string_view(shown).substr(split)};
            MemoryOutput out;
            cutParts(parts, job, out, nullptr, LoneLf::IsADisplayBreak);
            ASSERT_EQ(out.bytes, expected) << "mode " << int(mode) << ", split at " << split;
        }
    }
}

} // namespace
