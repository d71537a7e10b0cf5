/*
 * Tests the cutting rules on three levels: whole runs through the in-memory and streaming entry
 * points, BlockCutter fed in stretches, and LineScanner alone. A table of cases states the pieces
 * or the error expected, and both entry points must agree with it. The other tests take texts with
 * awkward breaks, blanks and surrogate pairs, split them at successive positions and require the
 * result of the unsplit text, mostly taken from the reference model. Two more check the size bound
 * and that a bad width fails before any output.
 */
#include "core/base/Messages.h"
#include "core/cut/BlockCutter.h"
#include "core/cut/LineScanner.h"
#include "core/write/ResultWriter.h"
#include "support/Door.h"
#include "support/MemoryOutput.h"
#include "support/ReferenceModel.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace vellomar;
using namespace vellomar::test;

namespace {

// One row of the table: either pieces or error states the outcome, and when an error is thrown
// only its message is compared.
struct CutCase
{
    const char *name;
    QStringList lines;
    int width;
    QStringList pieces; // when no error
    std::optional<QString> error;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CutCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << c.name;
}

// Has to be defined above the table that copies it, since globals of one file are initialised in
// order of definition.
const QString Letters25 = QStringLiteral("abcdefghijklmnopqrstuvwxy");

// Lines are joined without their breaks, then cut: 10 + 6 + 9 characters at width 10 give pieces
// of 10, 10 and 5. Width counts UTF-16 units, but a pair is never split: at width 3, "ab😀c" ends
// its first piece after two units, and at width 1 a pair still goes out whole. A width of zero or
// less is an error only once there is text that is not blank.
const CutCase cutCases[] = {
    {"empty", {}, 10, {}, {}},
    {"blanks only", {QStringLiteral(" \t"), {}, QStringLiteral("\x01\x1f ")}, 10, {}, {}},
    {"worked example",
     {QStringLiteral("abcdefghij"), QStringLiteral("klmnop"), QStringLiteral("qrstuvwxy")},
     10,
     {QStringLiteral("abcdefghij"), QStringLiteral("klmnopqrst"), QStringLiteral("uvwxy")},
     {}},
    {"exact multiple",
     {QStringLiteral("abcdefghijklmnopqrst")},
     10,
     {QStringLiteral("abcdefghij"), QStringLiteral("klmnopqrst")},
     {}},
    {"inner blanks kept",
     {QStringLiteral("ab "), QStringLiteral(" cd")},
     3,
     {QStringLiteral("ab "), QStringLiteral(" cd")},
     {}},
    {"outer blanks kept",
     {QStringLiteral("  abc")},
     2,
     {QStringLiteral("  "), QStringLiteral("ab"), QStringLiteral("c")},
     {}},
    {"width above length", {Letters25}, 100, {Letters25}, {}},
    {"width 1", {QStringLiteral("abc")}, 1, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {}},
    {"chinese", {u(u"一二三四五六七")}, 3, {u(u"一二三"), u(u"四五六"), u(u"七")}, {}},
    {"ideographic space is text", {u(u"\u3000")}, 10, {u(u"\u3000")}, {}},
    {"nul is text", {QString(QChar(0)) + QStringLiteral("a")}, 1, {QString(QChar(0)), QStringLiteral("a")}, {}},
    {"zero width", {QStringLiteral("abc")}, 0, {}, QStringLiteral("分行字符数必须大于0")},
    {"zero width blank", {QStringLiteral("   ")}, 0, {}, {}},
    {"negative width", {QStringLiteral("abc")}, -5, {}, QStringLiteral("分行字符数必须大于0")},
    {"negative width long", {QStringLiteral("abcdefg")}, -5, {}, QStringLiteral("分行字符数必须大于0")},
    {"negative width blank", {QStringLiteral(" ")}, -5, {}, {}},
    {"pair not split", {u(u"a😀b")}, 2, {u(u"a"), u(u"😀"), u(u"b")}, {}},
    {"pair moves to next piece", {u(u"ab😀c")}, 3, {u(u"ab"), u(u"😀c")}, {}},
    {"pair whole at width 1", {u(u"😀😀")}, 1, {u(u"😀"), u(u"😀")}, {}},
};

class CutCases : public testing::TestWithParam<CutCase>
{
protected:
    template <typename Run>
    void expectOutcome(Run run, const QByteArray &expected, std::int64_t pieces)
    {
        const CutCase &c = GetParam();
        try {
            const auto [bytes, count] = run();
            EXPECT_FALSE(c.error) << "no error";
            EXPECT_EQ(bytes, expected);
            EXPECT_EQ(count, pieces);
        } catch (const Error &e) {
            EXPECT_EQ(messageOf(e), c.error.value_or(QStringLiteral("<none>")));
        }
    }

    TemporaryDir dir;
};

// Both ways in: the window's, on its text area's UTF-8, and vellomar-cli's, here from
// a UTF-16 source.
TEST_P(CutCases, GivesThePiecesOrTheError)
{
    const CutCase &c = GetParam();
    const QByteArray expected = reference::resultBytes(c.pieces);
    QString joined;
    // The last line gets a break too, which adds no piece; the case without lines stays an empty
    // source.
    for (const QString &line : c.lines)
        joined += line + QStringLiteral("\r\n");

    expectOutcome(
        [&] {
            const CutBytes result = cutUtf8Text(joined.toUtf8(), c.width);
            return std::pair(result.utf8, result.pieces);
        },
        expected, c.pieces.size());

    expectOutcome(
        [&] {
            QBuffer source;
            // The mark says little-endian, while utf16() gives units in the order of the host, so
            // this holds on little-endian hosts. The size is in units of two bytes.
            source.setData(QByteArray("\xFF\xFE")
                           + QByteArray(reinterpret_cast<const char *>(joined.utf16()), joined.size() * 2));
            source.open(QIODevice::ReadOnly);
            const QString out = dir.filePath(QStringLiteral("out.txt"));
            ResultWriter writer(native(out));
            const CutSummary summary = cutStream(source, QStringLiteral("source"), c.width, writer);
            writer.commit();
            return std::pair(readFile(out), summary.pieces);
        },
        expected, c.pieces.size());
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique, so
// case names with blanks go through testNameOf.
INSTANTIATE_TEST_SUITE_P(Cases, CutCases, testing::ValuesIn(cutCases),
                         [](const auto &test) { return testNameOf(test.param.name); });

// Cuts `text` handed over as two stretches split at `at`, with the active tier's
// code (ctest runs these tests on every tier).
std::string cutSplit(const std::string &text, size_t at, int width)
{
    BlockCutter cutter(width);
    MemoryOutput out;
    // With the split at 0 or at the end one stretch is empty, which feed() has to accept.
    for (auto [from, to] : {std::pair(size_t(0), at), std::pair(at, text.size())})
        cutter.feed(text.data() + from, text.data() + to, out);
    // False means that only blanks were fed; the counts below are then not checked.
    const bool nonBlank = cutter.finish(out);
    if (!nonBlank)
        return {};
    EXPECT_EQ(cutter.pieceCount(), std::count(out.bytes.begin(), out.bytes.end(), '\n'));
    EXPECT_EQ(cutter.recordCount(), reference::splitLines(QString::fromStdString(text)).size());
    return out.bytes;
}

// Texts long enough to cross 64-byte blocks, breaks among them.
const QString stretchTexts[] = {
    u(u"abcdefghijklmnopqrstuvwxy"),
    u(u"      \t   x"),
    u(u"一二三四五六七八九十😀😀a😀"),
    u(u"abcdefgh中ijklmnopq😀rstuvwxyz0123456789ABCDEFGHIJ"),
    u(u"ab\r\ncd\ref\n\ngh\n\r\rij").repeated(7),
    u(u"春眠不觉晓，\r\n处处闻啼鸟。😀\n夜来风雨声，花落知多少。\r").repeated(5),
    QString(70, u' ') + u(u"\r\nx") + QString(130, u'y'),
    // A pair whose lead ends a block of plain text, its other bytes in the next.
    QString(63, u'a') + u(u"😀bc"),
    QString(61, u'a') + u(u"\r\n😀bc"),
};

// Where a stretch ends must not matter, between any two characters, inside a blank
// prefix, a block or a CR LF or not.
TEST(BlockCutter, StretchBoundariesDoNotChangeTheResult)
{
    for (const QString &text : stretchTexts) {
        const std::string bytes = text.toStdString();
        // Width 70 equals the blank prefix of one text: its 70 blanks make one piece, x with 69 y
        // the next, and the other 61 y the last.
        for (int width : {1, 2, 3, 4, 8, 10, 16, 70}) {
            std::string expected;
            for (const QString &piece : reference::cut(reference::splitLines(text), width))
                expected += piece.toStdString() + "\r\n";
            for (size_t at = 0; at <= bytes.size(); ++at) {
                // Skips UTF-8 continuation bytes: in 一, E4 B8 80, a split is tried before E4 and
                // after 80 only. At the end bytes[at] is the terminating zero, so the split there
                // is tried as well.
                if ((bytes[at] & 0xC0) == 0x80)
                    continue; // stretches hold whole characters
                EXPECT_EQ(cutSplit(bytes, at, width), expected) << "split at " << at << " width " << width;
            }
        }
    }
}

// A text in memory may come in parts (the two sides of an editor's gap), split
// anywhere, inside a character or a CR LF too; empty parts change nothing either.
TEST(CutText, PartsSplitAnywhereGiveTheWholeTextsResult)
{
    for (const QString &text : stretchTexts) {
        const QByteArray bytes = text.toUtf8();
        for (int width : {1, 3, 10}) {
            QByteArray whole;
            for (const QString &piece : reference::cut(reference::splitLines(text), width))
                whole += piece.toUtf8() + "\r\n";
            // No offset is skipped here, unlike in the BlockCutter test, so a character cut in two
            // has to be put together again from its parts.
            for (qsizetype at = 0; at <= bytes.size(); ++at) {
                const QByteArrayView view(bytes);
                const QByteArrayView two[] = {view.first(at), view.sliced(at)};
                EXPECT_EQ(cutUtf8Text(two, width).utf8, whole) << "split at " << at << " width " << width;
                // Makes a part of a single byte, so an emoji can arrive as F0, then nothing, then
                // 9F, then 98 80. At the end of the text next equals at, and that part is empty
                // too.
                const qsizetype next = qMin(at + 1, bytes.size());
                const QByteArrayView four[] = {view.first(at), {}, view.sliced(at, next - at), view.sliced(next)};
                EXPECT_EQ(cutUtf8Text(four, width).utf8, whole) << "split at " << at << " and " << next;
            }
        }
    }
}

// Room set aside for a result from its bound is enough, and not much more.
TEST(CutText, SizeBoundHoldsTheResultClosely)
{
    for (const QString &text : stretchTexts) {
        const QByteArray bytes = text.toUtf8();
        for (int width : {1, 2, 3, 10, 70}) {
            const QByteArrayView parts[] = {bytes};
            const qsizetype bound = cutSizeBound(parts, width);
            const qsizetype size = cutUtf8Text(bytes, width).utf8.size();
            EXPECT_GE(bound, size) << text.toStdString() << " width " << width;
            // For the 25 letters at width 10 the result is 25 + 3 * 2 = 31 bytes, so the bound may
            // lie from 31 to 31 + 7 + 2 = 40.
            EXPECT_LE(bound, size + size / 4 + 2) << text.toStdString() << " width " << width;
        }
    }
}

TEST(BlockCutter, ZeroWidthFailsBeforeAnythingReachesTheOutput)
{
    BlockCutter cutter(0);
    MemoryOutput out;
    const std::string blank(100, ' ');
    // Blanks alone must not raise the error, as they may yet turn out to be the whole text. They
    // are held back, so when x brings the error the output is still empty.
    cutter.feed(blank.data(), blank.data() + blank.size(), out);
    const std::string text = " x";
    EXPECT_THROW(cutter.feed(text.data(), text.data() + text.size(), out), Error);
    EXPECT_TRUE(out.bytes.empty());
}

TEST(LineScanner, StretchBoundariesDoNotChangeTheLines)
{
    // After c come LF, CR LF and CR, which end c and two empty lines; taking CR LF for two breaks
    // would add a line.
    const std::string text = "a\r\nb\rc\n\r\n\rd\r\n\ne";
    const QStringList whole
        = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), {}, {}, QStringLiteral("d"), {},
           QStringLiteral("e")};
    for (size_t at = 0; at <= text.size(); ++at) {
        LineScanner scanner;
        QStringList lines;
        QString current;
        // Appends, since the text of a line may come in more than one call. The text is ASCII, so
        // no call can hold part of a character.
        const auto onText = [&](const char *p, qsizetype n) { current.append(QString::fromUtf8(p, n)); };
        const auto onBreak = [&] {
            lines.append(current);
            current.clear();
        };
        scanner.feed(text.data(), text.data() + at, onText, onBreak);
        scanner.feed(text.data() + at, text.data() + text.size(), onText, onBreak);
        // The last line, e, has no break after it, so onBreak never delivers it; lineOpen() tells
        // that it is still pending.
        if (scanner.lineOpen())
            lines.append(current);
        EXPECT_EQ(lines, whole) << "split at " << at;
        EXPECT_EQ(scanner.recordCount(), whole.size());
    }
}

} // namespace
