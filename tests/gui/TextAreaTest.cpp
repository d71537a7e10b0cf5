#include "gui/WindowTest.h"

#include "app/TextArea.h"
#include "support/TestSupport.h"
#include "textarea/DisplayPieces.h"
#include "textarea/DocumentLoader.h"

#include <QAccessible>
#include <QClipboard>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <new>
#include <tuple>
#include <vector>

using vellomar::DisplayPieces;
using vellomar::TextArea;

namespace {

const QByteArray longTexts[] = {
    QByteArray(5000, 'a'),
    u(u"中文").repeated(2000).toUtf8(),
    (u(u"ab😀") + QString(1021, u'c') + u(u"\r\n\r\n短行\r\n")).repeated(4).toUtf8(),
    QByteArray(1023, 'x') + "\r\n" + QByteArray(3000, 'y') + "\r",
    QByteArray(1024, 'x') + "\r" + QByteArray(1500, 'y'), // a lone CR, not to be joined to a break
};

// Display pieces hold the lines of a text at about PieceBytes, break only between
// whole characters, never after a CR, whatever the slices it comes in; taking them
// away gives the text back.
TEST(DisplayPieces, BreakLongLinesOnlyBetweenCharactersAndComeOffAgain)
{
    for (const QByteArray &longText : longTexts) {
        const std::string text = longText.toStdString();
        const std::string shown = DisplayPieces::applied(text);
        EXPECT_GT(shown.size(), text.size());
        EXPECT_EQ(DisplayPieces::removed(shown), text);
        const QByteArray shownBytes = QByteArray::fromStdString(shown);
        EXPECT_EQ(QString::fromUtf8(shownBytes).toUtf8(), shownBytes); // no character cut
        EXPECT_FALSE(shownBytes.contains("\r\n\n"));
        std::size_t lineStart = 0;
        for (std::size_t at = 0; at < shown.size(); ++at) {
            if (shown[at] != '\n')
                continue;
            EXPECT_LE(std::ptrdiff_t(at - lineStart), DisplayPieces::PieceBytes + 4) << "line at " << lineStart;
            lineStart = at + 1;
        }
        for (const std::size_t slice : {1U, 3U, 1000U}) {
            DisplayPieces pieces;
            std::string sliced;
            for (std::size_t at = 0; at < text.size(); at += slice) {
                const std::string_view part = std::string_view(text).substr(at, slice);
                pieces.feed(part.data(), part.data() + part.size(),
                            [&](const char *p, std::ptrdiff_t n) { sliced.append(p, std::size_t(n)); });
            }
            EXPECT_EQ(sliced, shown) << "in slices of " << slice;
        }
    }
    EXPECT_EQ(DisplayPieces::applied("short\r\nlines\r\n"), "short\r\nlines\r\n");
}

class LongLines : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window.setFileChooser([this](QFileDialog &) { return chosen; });
        window.show();
    }

    void browse(const QByteArray &bytes)
    {
        chosen = writeFile(dir.filePath(QStringLiteral("long.txt")), bytes);
        clickAndWait(window, "browseButton");
    }

    TextArea *textArea() const { return child<TextArea>(window, "textArea"); }
    long shownLines() const { return textArea()->SendScintilla(TextArea::SCI_GETLINECOUNT); }

    QTemporaryDir dir;
    MainWindow window;
    QString chosen;
};

// A line of megabytes would take the component seconds a paint and a key: the text
// area shows it in pieces, while the text, its count of lines, copy and cut, and
// what Process makes of it are those of the one line.
TEST_F(LongLines, ShownInPiecesAndTakenAsOneLine)
{
    const QByteArray line = u(u"一二三四五六七八九十").repeated(1000).toUtf8();
    browse(line);
    EXPECT_EQ(textArea()->utf8Text(), line + "\r\n");
    EXPECT_EQ(lineCountOf(textArea()->utf8Text()), 1);
    EXPECT_EQ(window.recordCountText(), QStringLiteral("总记录:1"));
    EXPECT_GT(shownLines(), 10);
    for (long shown = 0; shown < shownLines(); ++shown)
        EXPECT_LE(textArea()->SendScintilla(TextArea::SCI_LINELENGTH, shown), DisplayPieces::PieceBytes + 5);

    textArea()->selectAll();
    textArea()->copy();
    EXPECT_EQ(QApplication::clipboard()->text().toUtf8(), line + "\r\n");
    textArea()->setSelection(0, 2, 1, 3); // across the first display break
    const long selected = textArea()->SendScintilla(TextArea::SCI_GETSELECTIONEND)
        - textArea()->SendScintilla(TextArea::SCI_GETSELECTIONSTART);
    textArea()->cut();
    EXPECT_EQ(QApplication::clipboard()->text().toUtf8(), line.sliced(6, selected - 1));
    textArea()->undo();
    EXPECT_EQ(textArea()->utf8Text(), line + "\r\n");

    // Pasted, the line comes in pieces too.
    textArea()->SendScintilla(TextArea::SCI_DOCUMENTEND);
    QApplication::clipboard()->setText(QString::fromUtf8(line));
    const long before = shownLines();
    QTest::keyClick(textArea(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_GT(shownLines(), before + 10);
    EXPECT_EQ(textArea()->utf8Text(), line + "\r\n" + line);
    EXPECT_EQ(lineCountOf(textArea()->utf8Text()), 2);
}

// Enter at the end of a piece ends the line there, rather than adding an empty line,
// and undo takes it back.
TEST_F(LongLines, EnterAtTheEndOfAPieceEndsTheLineThere)
{
    const QByteArray line(3000, 'a');
    browse(line);
    const long shown = shownLines();
    textArea()->setFocus();
    textArea()->setCursorPosition(0, 5);
    textArea()->SendScintilla(TextArea::SCI_LINEEND);
    const long end = textArea()->SendScintilla(TextArea::SCI_GETCURRENTPOS);
    QTest::keyClick(textArea(), Qt::Key_Return);
    EXPECT_EQ(shownLines(), shown);
    EXPECT_EQ(textArea()->utf8Text(), line.first(end) + "\r\n" + line.sliced(end) + "\r\n");
    EXPECT_EQ(lineCountOf(textArea()->utf8Text()), 2);
    QTest::keyClicks(textArea(), QStringLiteral("b"));
    EXPECT_EQ(textArea()->utf8Text(), line.first(end) + "\r\nb" + line.sliced(end) + "\r\n");

    // Elsewhere Enter types a line end as usual.
    textArea()->setCursorPosition(0, 1);
    QTest::keyClick(textArea(), Qt::Key_Return);
    EXPECT_EQ(lineCountOf(textArea()->utf8Text()), 3);
    textArea()->undo();
    textArea()->undo();
    textArea()->undo();
    EXPECT_EQ(textArea()->utf8Text(), line + "\r\n");
}

// The text before `position` in the shown text, as the text itself (without breaks).
qsizetype textOffset(const TextArea &area, long position)
{
    const TextArea::Parts parts = area.shownText();
    const std::string shown = std::string(parts.before) += parts.after;
    return qsizetype(DisplayPieces::removed(std::string_view(shown).substr(0, size_t(position))).size());
}

// The keys that edit act across a display break as if it were not there: Backspace
// at the start of a piece deletes the character before it, Delete at the end of one
// the character after it, each in one undo step; the component's line commands,
// which would act on a piece (and duplicate it with a real line end), are off.
TEST_F(LongLines, KeysActAcrossDisplayBreaksOnTheTextItself)
{
    const QByteArray line = u(u"a中b文😀").repeated(1500).toUtf8();
    browse(line);
    const QByteArray text = line + "\r\n";
    ASSERT_GT(shownLines(), 5);
    textArea()->setFocus();
    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool atStartOfPiece;
    };
    for (const Key key : {Key{Qt::Key_Backspace, Qt::NoModifier, true}, Key{Qt::Key_Delete, Qt::NoModifier, false},
                          Key{Qt::Key_Backspace, Qt::ShiftModifier, true}}) {
        // The start of the third piece, or the end of the second.
        const long position = key.atStartOfPiece ? textArea()->SendScintilla(TextArea::SCI_POSITIONFROMLINE, 2UL)
                                                 : textArea()->SendScintilla(TextArea::SCI_GETLINEENDPOSITION, 1UL);
        textArea()->SendScintilla(TextArea::SCI_GOTOPOS, static_cast<unsigned long>(position));
        const qsizetype at = textOffset(*textArea(), position);
        QTest::keyClick(textArea(), key.key, key.modifiers);
        const QByteArray now = textArea()->utf8Text();
        // One character went, the one beside the break; the pieces stay within bounds.
        const QString before = QString::fromUtf8(text.first(at));
        const QString after = QString::fromUtf8(text.sliced(at));
        const QString expected = key.atStartOfPiece
            ? before.first(before.size() - (before.back().isLowSurrogate() ? 2 : 1)) + after
            : before + after.sliced(after.front().isHighSurrogate() ? 2 : 1);
        EXPECT_EQ(QString::fromUtf8(now), expected) << key.key;
        for (long shown = 0; shown < shownLines(); ++shown)
            EXPECT_LE(textArea()->SendScintilla(TextArea::SCI_LINELENGTH, shown), 2 * DisplayPieces::PieceBytes + 5);
        textArea()->undo();
        EXPECT_EQ(textArea()->utf8Text(), text) << key.key << ": one undo step";
    }

    textArea()->SendScintilla(
        TextArea::SCI_GOTOPOS,
        static_cast<unsigned long>(textArea()->SendScintilla(TextArea::SCI_POSITIONFROMLINE, 3UL) + 4));
    for (const QKeySequence &keys :
         {QKeySequence(QStringLiteral("Ctrl+D")), QKeySequence(QStringLiteral("Ctrl+T")),
          QKeySequence(QStringLiteral("Ctrl+L")), QKeySequence(QStringLiteral("Ctrl+Shift+L")),
          QKeySequence(QStringLiteral("Ctrl+Shift+T")), QKeySequence(QStringLiteral("Ctrl+Shift+Backspace")),
          QKeySequence(QStringLiteral("Ctrl+Shift+Delete")),
          // and Ctrl with a letter that is no command types no control character
          QKeySequence(QStringLiteral("Ctrl+E")), QKeySequence(QStringLiteral("Ctrl+Q"))}) {
        QTest::keySequence(textArea(), keys);
        EXPECT_EQ(textArea()->utf8Text(), text) << keys.toString().toStdString();
    }
}

// A triple click selects the whole line of the text, not the piece clicked in.
TEST_F(LongLines, ATripleClickSelectsTheWholeLine)
{
    const QByteArray line = QByteArray("0123456789").repeated(400);
    browse("first\r\n" + line + "\r\nlast");
    const long inThirdPiece = textArea()->SendScintilla(TextArea::SCI_POSITIONFROMLINE, 3UL) + 5;
    textArea()->SendScintilla(TextArea::SCI_GOTOPOS, static_cast<unsigned long>(inThirdPiece));
    textArea()->ensureCursorVisible();
    const QPoint shownAt(int(textArea()->SendScintilla(TextArea::SCI_POINTXFROMPOSITION, 0UL, inThirdPiece)),
                         int(textArea()->SendScintilla(TextArea::SCI_POINTYFROMPOSITION, 0UL, inThirdPiece)) + 2);
    QTest::mouseDClick(textArea()->viewport(), Qt::LeftButton, Qt::NoModifier, shownAt);
    QTest::mouseClick(textArea()->viewport(), Qt::LeftButton, Qt::NoModifier, shownAt);
    textArea()->copy();
    EXPECT_EQ(QApplication::clipboard()->text().toUtf8(), line + "\r\n");
}

// The same across thousands of rows, kept in chunks: rows taken out across chunks,
// many put in at once, and undone.
TEST_F(LongLines, AssistiveToolsCountRightAcrossThousandsOfRows)
{
    QByteArray lines;
    for (int i = 0; i < 5000; ++i)
        lines += QByteArray::number(i) + (i % 7 == 0 ? "中文😀" : "") + "\r\n";
    browse(lines);
    QAccessible::setActive(true);
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(textArea())->textInterface();
    ASSERT_NE(text, nullptr);
    const auto holdsTheText = [&](const char *after) {
        const QString whole = QString::fromUtf8(textArea()->utf8Text());
        EXPECT_EQ(text->characterCount(), whole.size()) << after;
        EXPECT_EQ(text->text(0, text->characterCount()), whole) << after;
        for (const int offset : {0, 7, 9000, 20000, int(whole.size()) - 3}) {
            if (offset >= whole.size())
                continue;
            int start = 0, end = 0;
            const QString line = text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
            EXPECT_EQ(whole.mid(start, end - start), line) << after << " at " << offset;
            EXPECT_TRUE(whole.mid(start).startsWith(line) && start <= offset && offset <= end) << after;
        }
    };
    holdsTheText("loaded");
    textArea()->setFocus();
    text->setSelection(0, 100, 30000); // some 4,000 rows, across chunks
    QTest::keyClick(textArea(), Qt::Key_Delete);
    holdsTheText("deleted");
    QApplication::clipboard()->setText(QString::fromUtf8(lines));
    text->setCursorPosition(50);
    QTest::keyClick(textArea(), Qt::Key_V, Qt::ControlModifier); // 5,000 rows in one
    holdsTheText("pasted");
    QTest::keyClicks(textArea(), QStringLiteral("ab"));
    QTest::keyClick(textArea(), Qt::Key_Return);
    holdsTheText("typed");
    for (int i = 0; i < 5; ++i)
        textArea()->undo();
    holdsTheText("undone");
    EXPECT_EQ(textArea()->utf8Text(), lines);
    QAccessible::setActive(false);
}

// A document for which the memory has no room fails as the text area's other work
// does, with std::bad_alloc, which the window turns into its message.
TEST_F(LongLines, ADocumentWithoutRoomIsRefused)
{
    if (SanitizerOwnsMemory)
        GTEST_SKIP() << "a sanitizer's allocator runs this process's memory";
    EXPECT_THROW(textArea()->newDocument(qsizetype(1) << 44), std::bad_alloc);
    EXPECT_NE(textArea()->newDocument(16), nullptr); // and the next one is made
}

// Assistive tools read the text itself: a line of 10,000 characters, shown in pieces,
// is one line of 10,000 characters; offsets count UTF-16 units of the text, and stay
// right as the text changes (typed, a line ended, pasted, deleted, undone).
TEST_F(LongLines, AssistiveToolsReadTheTextItself)
{
    const QString line = u(u"中文ab").repeated(2500);
    browse((u(u"第一行\r\n") + line + u(u"\r\n😀末行")).toUtf8());
    QAccessible::setActive(true);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(textArea());
    ASSERT_NE(accessible, nullptr);
    QAccessibleTextInterface *text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), u(u"文本"));
    const auto holdsTheText = [&] {
        QString whole = QString::fromUtf8(textArea()->utf8Text());
        EXPECT_EQ(text->characterCount(), whole.size());
        EXPECT_EQ(text->text(0, text->characterCount()), whole);
        return whole;
    };
    QString whole = holdsTheText();
    int start = 0, end = 0;
    for (const int offset : {6, 1000, 5004, 10004}) { // within the long line, across its pieces
        EXPECT_EQ(text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end), line + u(u"\r\n"));
        EXPECT_EQ(start, 5);
        EXPECT_EQ(end, 10007);
        EXPECT_EQ(text->textAtOffset(offset, QAccessible::CharBoundary, &start, &end), whole.mid(offset, 1));
        text->setCursorPosition(offset);
        EXPECT_EQ(text->cursorPosition(), offset);
    }
    EXPECT_EQ(text->textAtOffset(10007, QAccessible::CharBoundary, &start, &end), u(u"😀"));
    EXPECT_EQ(text->textAfterOffset(6, QAccessible::LineBoundary, &start, &end), u(u"😀末行\r\n"));
    EXPECT_EQ(text->textBeforeOffset(6, QAccessible::LineBoundary, &start, &end), u(u"第一行\r\n"));

    // Typed at the start of a piece, a line ended in the middle of one, a long text
    // pasted, and all of it undone.
    textArea()->setFocus();
    const long pieceStart = textArea()->SendScintilla(TextArea::SCI_POSITIONFROMLINE, 4UL);
    textArea()->SendScintilla(TextArea::SCI_GOTOPOS, static_cast<unsigned long>(pieceStart));
    const int typedAt = text->cursorPosition();
    QTest::keyClicks(textArea(), QStringLiteral("X"));
    EXPECT_EQ(text->cursorPosition(), typedAt + 1);
    EXPECT_EQ(holdsTheText().mid(typedAt, 1), u(u"X"));
    text->setCursorPosition(3000);
    QTest::keyClick(textArea(), Qt::Key_Return);
    holdsTheText();
    QApplication::clipboard()->setText(line.repeated(3));
    QTest::keyClick(textArea(), Qt::Key_V, Qt::ControlModifier);
    holdsTheText();
    text->setSelection(0, 2, 20000);
    QTest::keyClick(textArea(), Qt::Key_Delete);
    holdsTheText();
    for (int i = 0; i < 4; ++i)
        textArea()->undo();
    EXPECT_EQ(holdsTheText(), u(u"第一行\r\n") + line + u(u"\r\n😀末行\r\n"));

    QAccessible::setActive(false);
}

// A line of hundreds of rows is read in stretches that do not move with the offset
// asked, and that walked one after the other give the whole line.
TEST_F(LongLines, AVeryLongLineIsReadInStretchesThatTileIt)
{
    const QString line = u(u"中文ab").repeated(50'000);
    browse((u(u"第一行\r\n") + line).toUtf8());
    QAccessible::setActive(true);
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(textArea())->textInterface();
    ASSERT_NE(text, nullptr);
    int start = 0, end = 0, nextStart = 0, nextEnd = 0;
    text->textAtOffset(22'913, QAccessible::LineBoundary, &start, &end);
    text->textAtOffset(22'914, QAccessible::LineBoundary, &nextStart, &nextEnd);
    EXPECT_EQ(std::pair(start, end), std::pair(nextStart, nextEnd));
    EXPECT_TRUE(start <= 22'913 && 22'914 < end);
    QString walked = text->textAtOffset(5, QAccessible::LineBoundary, &start, &end);
    EXPECT_EQ(start, 5);
    int stretches = 1;
    while (end < text->characterCount()) {
        walked += text->textAfterOffset(start, QAccessible::LineBoundary, &nextStart, &nextEnd);
        EXPECT_EQ(nextStart, end);
        start = nextStart;
        end = nextEnd;
        ++stretches;
    }
    EXPECT_EQ(walked, line + u(u"\r\n"));
    EXPECT_GT(stretches, 2);
    QAccessible::setActive(false);
}

// An assistive tool listening, as a screen reader on the session's bus is: the
// platform's accessibility on, and what the widgets tell it of text changes kept.
class ListeningTool
{
public:
    using Heard = std::tuple<QAccessible::Event, int, QString>;

    ListeningTool()
    {
        heard().clear();
        QAccessible::installUpdateHandler(&ListeningTool::hear);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    }
    ~ListeningTool()
    {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
    }
    ListeningTool(const ListeningTool &) = delete;
    ListeningTool &operator=(const ListeningTool &) = delete;

    static std::vector<Heard> &heard()
    {
        static std::vector<Heard> events;
        return events;
    }

private:
    static void hear(QAccessibleEvent *event)
    {
        if (event->type() == QAccessible::TextInserted) {
            const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
            heard().emplace_back(event->type(), inserted->changePosition(), inserted->textInserted());
        } else if (event->type() == QAccessible::TextRemoved) {
            const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
            heard().emplace_back(event->type(), removed->changePosition(), removed->textRemoved());
        }
    }
};

// What an assistive tool hears of the text's changes: each insert and delete with its
// offset and text in UTF-16 units of the text, typed, a line ended, pasted, taken out
// and undone alike, across a long line's display breaks too.
TEST_F(LongLines, AssistiveToolsHearEveryChange)
{
    const QString line = u(u"中文ab").repeated(600);
    browse((u(u"😀中文\r\n") + line).toUtf8());
    const ListeningTool tool;
    textArea()->setFocus();
    textArea()->SendScintilla(TextArea::SCI_GOTOPOS, 4UL); // after 😀
    QTest::keyClicks(textArea(), QStringLiteral("ab"));
    QTest::keyClick(textArea(), Qt::Key_Return);
    QApplication::clipboard()->setText(u(u"甲\n乙"));
    QTest::keyClick(textArea(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(textArea(), Qt::Key_Backspace);
    textArea()->SendScintilla(TextArea::SCI_DOCUMENTEND);
    QTest::sendKeyEvent(QTest::Click, textArea(), Qt::Key_unknown, u(u"末"), Qt::NoModifier);
    textArea()->undo();
    QApplication::processEvents();
    // 😀ab, 甲 and 中文 on lines of their own, and the long line, each ended with CR LF.
    const int end = 4 + 2 + 1 + 2 + 2 + 2 + int(line.size()) + 2;
    using Heard = ListeningTool::Heard;
    EXPECT_EQ(ListeningTool::heard(),
              (std::vector<Heard>{{QAccessible::TextInserted, 2, u(u"a")},
                                  {QAccessible::TextInserted, 3, u(u"b")},
                                  {QAccessible::TextInserted, 4, u(u"\r\n")},
                                  {QAccessible::TextInserted, 6, u(u"甲\r\n乙")},
                                  {QAccessible::TextRemoved, 9, u(u"乙")},
                                  {QAccessible::TextInserted, end, u(u"末")},
                                  {QAccessible::TextRemoved, end, u(u"末")}}));
    EXPECT_EQ(QString::fromUtf8(textArea()->utf8Text()), u(u"😀ab\r\n甲\r\n中文\r\n") + line + u(u"\r\n"));
}

} // namespace
