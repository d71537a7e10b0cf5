/*
 * Checks that lines joined and cut at a width give the same pieces however the text arrives. A
 * table runs ResplitLines() against expected pieces or an expected error. The stretch test then
 * takes ResplitLines() as its reference and feeds BasicLineCutter directly, in UTF-16 and UTF-8,
 * with a Collector as the sink. One cutter has to see the stretches in order and then finish(),
 * since it carries state from one feed() to the next. BasicLineScanner is held against
 * splitLines() in the same way.
 */
#include "Error.h"
#include "LineCutter.h"
#include "LineScanner.h"
#include "Resplit.h"
#include "SourceText.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vellomar;

namespace {

// Reads up to the terminating zero, so a text holding U+0000 can't be built with it; the "nul is
// text" case uses QChar(0) instead.
QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

struct CutCase
{
    const char *name;
    TextLines lines;
    int width;
    TextLines pieces;            // when no error
    std::optional<QString> error;
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << c.name;
}

const QString Letters25 = QStringLiteral("abcdefghijklmnopqrstuvwxy");

// Widths count UTF-16 units: in "pair not split" the a (1) and the emoji (2) make 3, more than 2,
// so the piece ends after the a. A pair wider than the width still goes out whole. Blank text
// gives no pieces and no error, even at width 0 or -5.
const CutCase cutCases[] = {
    {"empty", {}, 10, {}, {}},
    {"blanks only", {QStringLiteral(" \t"), {}, QStringLiteral("\x01\x1f ")}, 10, {}, {}},
    {"worked example", {QStringLiteral("abcdefghij"), QStringLiteral("klmnop"), QStringLiteral("qrstuvwxy")}, 10,
     {QStringLiteral("abcdefghij"), QStringLiteral("klmnopqrst"), QStringLiteral("uvwxy")}, {}},
    {"exact multiple", {QStringLiteral("abcdefghijklmnopqrst")}, 10,
     {QStringLiteral("abcdefghij"), QStringLiteral("klmnopqrst")}, {}},
    {"inner blanks kept", {QStringLiteral("ab "), QStringLiteral(" cd")}, 3,
     {QStringLiteral("ab "), QStringLiteral(" cd")}, {}},
    {"outer blanks kept", {QStringLiteral("  abc")}, 2, {QStringLiteral("  "), QStringLiteral("ab"), QStringLiteral("c")}, {}},
    {"width above length", {Letters25}, 100, {Letters25}, {}},
    {"width 1", {QStringLiteral("abc")}, 1, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {}},
    {"chinese", {u(u"一二三四五六七")}, 3, {u(u"一二三"), u(u"四五六"), u(u"七")}, {}},
    {"ideographic space is text", {u(u"\u3000")}, 10, {u(u"\u3000")}, {}},
    {"nul is text", {QString(QChar(0)) + QStringLiteral("a")}, 1, {QString(QChar(0)), QStringLiteral("a")}, {}},
    {"zero width", {QStringLiteral("abc")}, 0, {}, QStringLiteral("Division by zero")},
    {"zero width blank", {QStringLiteral("   ")}, 0, {}, {}},
    {"negative width", {QStringLiteral("abc")}, -5, {}, QStringLiteral("分行字符数必须大于0")},
    {"negative width long", {QStringLiteral("abcdefg")}, -5, {}, QStringLiteral("分行字符数必须大于0")},
    {"negative width blank", {QStringLiteral(" ")}, -5, {}, {}},
    {"pair not split", {u(u"a😀b")}, 2, {u(u"a"), u(u"😀"), u(u"b")}, {}},
    {"pair moves to next piece", {u(u"ab😀c")}, 3, {u(u"ab"), u(u"😀c")}, {}},
    {"pair whole at width 1", {u(u"😀😀")}, 1, {u(u"😀"), u(u"😀")}, {}},
    {"pair across lines", {u(u"a\xD83D"), u(u"\xDE00" u"b")}, 2, {u(u"a"), u(u"😀"), u(u"b")}, {}},
    {"lone surrogates count 1", {u(u"a\xD800\xDC00\xDC00")}, 2, {u(u"a"), u(u"\xD800\xDC00"), u(u"\xDC00")}, {}},
    {"lone high then letter", {u(u"a\xD800" u"b")}, 2, {u(u"a\xD800"), u(u"b")}, {}},
};

class Resplit : public testing::TestWithParam<CutCase>
{
};

TEST_P(Resplit, GivesThePiecesOrTheError)
{
    const CutCase &c = GetParam();
    if (c.error) {
        try {
            ResplitLines(c.lines, c.width);
            FAIL() << "no error";
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), *c.error);
        }
    } else {
        EXPECT_EQ(ResplitLines(c.lines, c.width), c.pieces);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Resplit, testing::ValuesIn(cutCases),
                         [](const auto &info) {
                             // gtest takes only letters, digits and underscores here, and names
                             // must differ: two case names that differ just in punctuation would
                             // collide.
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

template <typename Unit>
struct Collector
{
    // A piece may come in several text() calls, so they add up here until endPiece(); text with no
    // endPiece() after it stays out of `pieces`.
    std::basic_string<Unit> current;
    std::vector<std::basic_string<Unit>> pieces;
    void text(const Unit *p, qsizetype n) { current.append(p, size_t(n)); }
    void endPiece()
    {
        pieces.push_back(current);
        current.clear();
    }
};

// Cuts `text` handed over as two stretches split at `at`.
template <typename Unit>
std::vector<std::basic_string<Unit>> cutSplit(const std::basic_string<Unit> &text, size_t at, int width)
{
    // One cutter takes both stretches, so a high surrogate or a blank prefix that ends the first
    // still counts in the second. With `at` 0 or the full size, one stretch is empty.
    BasicLineCutter<Unit> cutter(width);
    Collector<Unit> sink;
    cutter.feed(text.data(), text.data() + at, sink);
    cutter.feed(text.data() + at, text.data() + text.size(), sink);
    if (!cutter.finish(sink))
        return {};
    EXPECT_EQ(cutter.pieceCount(), qsizetype(sink.pieces.size()));
    return sink.pieces;
}

const char16_t *const stretchTexts[] = {
    u"abcdefghijklmnopqrstuvwxy",
    u"      \t   x",
    u"一二三四五六七八九十😀😀a😀",
    u"\xD83D\xDE00\xD83D\xDE00\xD83D",
    u"abcdefgh中ijklmnopq😀rstuvwxyz0123456789ABCDEFGHIJ",
};

// Where a stretch ends must not matter: inside a pair, inside a blank prefix,
// anywhere in UTF-16 or between whole UTF-8 sequences.
TEST(LineCutter, StretchBoundariesDoNotChangeThePieces)
{
    for (const char16_t *t : stretchTexts) {
        const QString text = u(t);
        const std::u16string units(text.utf16(), text.utf16() + text.size());
        const std::string bytes = text.toStdString();
        for (int width : {1, 2, 3, 4, 8, 10, 16}) {
            TextLines expected = ResplitLines({text}, width);
            std::vector<std::u16string> expected16;
            for (const QString &piece : expected)
                expected16.emplace_back(piece.utf16(), piece.utf16() + piece.size());
            for (size_t at = 0; at <= units.size(); ++at)
                EXPECT_EQ(cutSplit(units, at, width), expected16) << "utf-16 split at " << at << " width " << width;

            // The text that ends in a lone high surrogate has no UTF-8 form, so it is tried in
            // UTF-16 only.
            if (text.isValidUtf16()) {
                // Made from the UTF-16 pieces, as the width counts UTF-16 units for UTF-8 input
                // too: 中 weighs 1 for its three bytes, 😀 2 for its four.
                std::vector<std::string> expected8;
                for (const QString &piece : expected)
                    expected8.push_back(piece.toStdString());
                for (size_t at = 0; at <= bytes.size(); ++at) {
                    // At bytes.size() this reads the string's terminating zero, which is no
                    // continuation byte, so a split after the last byte is tried as well.
                    if ((bytes[at] & 0xC0) == 0x80)
                        continue; // the UTF-8 cutter takes whole sequences
                    EXPECT_EQ(cutSplit(bytes, at, width), expected8) << "utf-8 split at " << at << " width " << width;
                }
            }
        }
    }
}

TEST(LineCutter, ZeroWidthFailsBeforeAnyPieceReachesTheSink)
{
    BasicLineCutter<char16_t> cutter(0);
    Collector<char16_t> sink;
    const std::u16string blank = u"    ";
    // Blanks alone don't throw, since the whole text may yet prove blank. The x in the next
    // stretch settles it, and the blanks held until then must not have reached the sink.
    cutter.feed(blank.data(), blank.data() + blank.size(), sink);
    const std::u16string text = u" x";
    EXPECT_THROW(cutter.feed(text.data(), text.data() + text.size(), sink), Error);
    EXPECT_TRUE(sink.pieces.empty() && sink.current.empty());
}

TEST(LineScanner, StretchBoundariesDoNotChangeTheLines)
{
    const std::u16string text = u"a\r\nb\rc\n\r\n\rd\r\n\ne";
    const TextLines whole = splitLines(QStringView(text));
    // CR LF ends one line, CR or LF alone one each: the LF, CR LF and CR after c leave two empty
    // lines. A split inside a CR LF must not add another.
    ASSERT_EQ(whole, (TextLines{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), {}, {},
                                QStringLiteral("d"), {}, QStringLiteral("e")}));
    for (size_t at = 0; at <= text.size(); ++at) {
        BasicLineScanner<char16_t> scanner;
        TextLines lines;
        QString current;
        const auto onText = [&](const char16_t *p, qsizetype n) { current.append(QStringView(p, n)); };
        const auto onBreak = [&] {
            lines.append(current);
            current.clear();
        };
        scanner.feed(text.data(), text.data() + at, onText, onBreak);
        scanner.feed(text.data() + at, text.data() + text.size(), onText, onBreak);
        // No break follows the e, so onBreak is not called for it and the last line is added here.
        if (scanner.lineOpen())
            lines.append(current);
        EXPECT_EQ(lines, whole) << "split at " << at;
        EXPECT_EQ(scanner.recordCount(), whole.size());
    }
}

} // namespace
