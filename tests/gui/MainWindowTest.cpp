#include "gui/WindowTest.h"

#include "app/NativeNames.h"
#include "app/TextArea.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QSemaphore>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/resource.h>
#include <sys/stat.h>

using vellomar::BackgroundTask;
using vellomar::TextArea;

namespace {

class BrowseProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(dir.isValid());
        // Text that came from no file has its result written to the current folder. Pointing that
        // at the temporary folder keeps those results out of the folder the tests were started
        // from.
        QDir::setCurrent(dir.path());
        // The callback reads `chosen` when it is called, not now, so a test can set a new answer
        // before each click. An empty string plays the part of a cancelled dialog. The name
        // filters are copied here because the dialog may be gone once the click has returned.
        window.setFileChooser([this](QFileDialog &dialog) {
            filters = dialog.nameFilters();
            return chosen;
        });
        window.show();
    }

    QString write(const QString &name, const QByteArray &bytes) const { return writeFile(dir.filePath(name), bytes); }
    static QByteArray read(const QString &path) { return readFile(path); }

    // Sets the chooser's answer and then clicks. Callers check the window straight afterwards, so
    // they rely on the click helper returning after the load has ended.
    void browse(const QString &path)
    {
        chosen = path;
        clickAndWait(window, "browseButton");
    }

    // The width goes in as typed text rather than a number, so refused input such as "abc" or "12
    // " takes the same path as good input.
    void process(const QString &width)
    {
        widthEdit()->setText(width);
        clickAndWait(window, "processButton");
    }

    TextArea *textArea() const { return child<TextArea>(window, "textArea"); }
    QLineEdit *pathEdit() const { return child<QLineEdit>(window, "pathEdit"); }
    QLineEdit *widthEdit() const { return child<QLineEdit>(window, "widthEdit"); }
    QByteArray text() const { return textArea()->utf8Text(); }

    // Returns an empty string when no box has appeared. Boxes are kept through the whole test, so
    // a repeated check of the same message could be met by an older box; tests that care compare
    // the number of boxes or clear the list.
    QString lastBoxText() const { return catcher.boxes.empty() ? QString() : catcher.boxes.back().text; }

    TemporaryDir dir;
    MainWindow window;
    BoxCatcher catcher;
    QString chosen;
    QStringList filters;
};

TEST_F(BrowseProcess, BrowseShowsTheLinesAndTheirCount)
{
    // The source mixes CR LF with a bare LF and leaves its last line open. Each line is shown
    // ending in CR LF, the last one too, which makes three lines of three.
    const QString path = write(u(u"三 行.txt"), u(u"一\r\n二\n三").toUtf8());
    browse(path);
    EXPECT_EQ(filters, QStringList{QStringLiteral("txt(*.txt)")});
    EXPECT_EQ(text(), u(u"一\r\n二\r\n三\r\n").toUtf8());
    EXPECT_EQ(lineCountOf(textArea()->utf8Text()), 3);
    EXPECT_EQ(window.recordCountText(), QStringLiteral("总记录:3"));
    EXPECT_EQ(pathEdit()->text(), path);
    EXPECT_TRUE(catcher.boxes.empty());

    // An empty file gets no line end added: it has zero lines, not one empty line.
    browse(write(QStringLiteral("empty.txt"), {}));
    EXPECT_EQ(text(), QByteArray());
    EXPECT_EQ(lineCountOf(textArea()->utf8Text()), 0);
    EXPECT_EQ(window.recordCountText(), QStringLiteral("总记录:0"));
}

TEST_F(BrowseProcess, CancelAndFailedLoadChangeNothing)
{
    const QString good = write(QStringLiteral("good.txt"), "abc");
    browse(good);
    browse(QString()); // cancelled
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    browse(missing);
    EXPECT_EQ(lastBoxText(), QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(missing));
    // The first three bytes mark the file as UTF-8. In what follows, C3 opens a two-byte sequence,
    // but 28 is not a continuation byte, so the text cannot be decoded and the load is refused.
    browse(write(QStringLiteral("bad.txt"), "\xEF\xBB\xBF\xC3\x28"));
    EXPECT_EQ(lastBoxText(), u(u"No mapping for the Unicode character exists in the target multi-byte code page."));
    // A pipe would hold the window until someone writes to it; a device might never end.
    const QString pipe = dir.filePath(QStringLiteral("pipe.txt"));
    // Nothing ever opens the other end of this pipe, so a plain blocking open for reading would
    // never return and the test would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString &special : {pipe, QStringLiteral("/dev/zero")}) {
        browse(special);
        EXPECT_EQ(lastBoxText(),
                  u(u"Cannot open file \"%1\". 不是普通文件；管道和设备请用 vellomar-cli 处理.").arg(special));
    }

    // One cancelled choice and four refused files lie behind us, yet the path, text and count are
    // still those of good.txt. A load must therefore touch the window only once it has succeeded.
    EXPECT_EQ(pathEdit()->text(), good);
    EXPECT_EQ(window.sourcePath(), good);
    EXPECT_EQ(text(), "abc\r\n");
    EXPECT_EQ(window.recordCountText(), QStringLiteral("总记录:1"));

    process(QStringLiteral("10")); // the result still goes beside the text shown
    EXPECT_EQ(read(good + u(u"处理后.txt")), "abc\r\n");
}

TEST_F(BrowseProcess, ProcessCutsShowsCountsAndWritesBesideTheSource)
{
    // The lines hold 10, 6 and 9 letters. Cutting first joins them into 25 letters and then splits
    // at 10, giving lines of 10, 10 and 5; "klmnop" is filled up with "qrst" from the line after
    // it.
    const QString path = write(QStringLiteral("a.txt"), "abcdefghij\r\nklmnop\r\nqrstuvwxy\r\n");
    browse(path);
    process(QStringLiteral("10"));
    const QByteArray expected = "abcdefghij\r\nklmnopqrst\r\nuvwxy\r\n";
    EXPECT_EQ(text(), expected);
    EXPECT_EQ(window.lineCountText(), QStringLiteral("处理完成共:3"));
    EXPECT_EQ(window.recordCountText(), QStringLiteral("总记录:3"));
    EXPECT_EQ(read(path + u(u"处理后.txt")), expected);

    // With the first result removed, finding the file again proves that the second run wrote it,
    // though the text did not change.
    QFile::remove(path + u(u"处理后.txt"));
    process(QStringLiteral("10")); // same width again: same lines, written again
    EXPECT_EQ(window.lineCountText(), QStringLiteral("处理完成共:3"));
    EXPECT_EQ(read(path + u(u"处理后.txt")), expected);

    // Blanks before the number are accepted, while "12 " with one after it is refused in the next
    // test. The 25 letters now give 12, 12 and 1, so the count stays at three although the lines
    // differ.
    process(QStringLiteral("  12"));
    EXPECT_EQ(window.lineCountText(), QStringLiteral("处理完成共:3"));
    EXPECT_EQ(read(path + u(u"处理后.txt")), "abcdefghijkl\r\nmnopqrstuvwx\r\ny\r\n");
    EXPECT_TRUE(catcher.boxes.empty());
}

TEST_F(BrowseProcess, RefusedWidthChangesNothing)
{
    const QString path = write(QStringLiteral("a.txt"), "abcdefghijklmnopqrstuvwxy");
    browse(path);
    const QString result = path + u(u"处理后.txt");
    // Two kinds of refusal: text that is no integer, where the message quotes the input unchanged,
    // blanks included, and integers below 1, which share one message.
    const struct
    {
        const char *width;
        const char16_t *message;
    } cases[] = {
        {"abc", u"'abc' is not a valid integer value."},
        {"12 ", u"'12 ' is not a valid integer value."},
        {"", u"'' is not a valid integer value."},
        {"0", u"分行字符数必须大于0."},
        {"-5", u"分行字符数必须大于0."},
    };
    for (const auto &c : cases) {
        process(QString::fromLatin1(c.width));
        EXPECT_EQ(lastBoxText(), u(c.message));
        EXPECT_EQ(text(), "abcdefghijklmnopqrstuvwxy\r\n");
        // The count text is still empty because no run has succeeded in this test; a refused width
        // must not leave a count behind.
        EXPECT_EQ(window.lineCountText(), QString());
        EXPECT_FALSE(QFile::exists(result));
    }
    // One box for each refused width and no more, which also shows that lastBoxText never answered
    // with an older message in the loop.
    EXPECT_EQ(catcher.boxes.size(), std::size(cases));
}

TEST_F(BrowseProcess, TypedTextWithoutBrowseGoesToTheCurrentFolder)
{
    textArea()->setFocus();
    QTest::keyClicks(textArea(), QStringLiteral("abc"));
    QTest::keyClick(textArea(), Qt::Key_Return);
    QTest::keyClicks(textArea(), QStringLiteral("de"));
    QTest::keyClick(textArea(), Qt::Key_Return, Qt::ShiftModifier); // ends a line too
    QTest::keyClicks(textArea(), QStringLiteral("f"));
    // Typed text is kept as it is: unlike a loaded file, its last line gets no line end until it
    // is processed.
    EXPECT_EQ(text(), "abc\r\nde\r\nf");
    process(QStringLiteral("2"));
    EXPECT_EQ(window.lineCountText(), QStringLiteral("处理完成共:3"));
    // With no source there is no file name to build on, so the result's name is the suffix alone.
    // The six letters cut at 2 give three lines.
    EXPECT_EQ(read(dir.filePath(u(u"处理后.txt"))), "ab\r\ncd\r\nef\r\n");
}

TEST_F(BrowseProcess, OnlyCrAndLfEndLinesAndEveryOtherCharacterStays)
{
    // U+2028, U+2029, U+FDD0 and U+0085 are characters like any other; pasted line
    // ends become CR LF.
    QApplication::clipboard()->setText(u(u"ab\r\ncd\ref\ngh\u2028i\u2029j\uFDD0k\u0085"));
    textArea()->paste();
    EXPECT_EQ(text(), u(u"ab\r\ncd\r\nef\r\ngh\u2028i\u2029j\uFDD0k\u0085").toUtf8());
    // Three line ends and an open last line make four lines. Were U+2028 or U+2029 taken for line
    // ends, the count would be higher.
    EXPECT_EQ(lineCountOf(textArea()->utf8Text()), 4);
    process(QStringLiteral("3"));
    // Without the line ends there are 15 characters, each one UTF-16 unit long, so width 3 gives
    // exactly five lines. The separators and U+FDD0 each fill a place like a letter.
    EXPECT_EQ(text(), u(u"abc\r\ndef\r\ngh\u2028\r\ni\u2029j\r\n\uFDD0k\u0085\r\n").toUtf8());
    EXPECT_EQ(window.lineCountText(), QStringLiteral("处理完成共:5"));
}

TEST_F(BrowseProcess, TabMovesOnLikeAPlainTextBox)
{
    textArea()->setFocus();
    // Focus can arrive later than the call that asks for it, and the checks below read the
    // application's focus widget, so the test waits for it first.
    ASSERT_TRUE(QTest::qWaitFor([this] { return textArea()->hasFocus(); }, 10000));
    QTest::keyClick(textArea(), Qt::Key_Tab);
    // Names the text area's neighbours in the tab order. A control placed between them changes
    // what this test must expect. The empty text afterwards shows that Tab was not also typed.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("toolsButton"));
    EXPECT_EQ(text(), QByteArray());
    textArea()->setFocus();
    // Qt reports Shift+Tab as a key of its own, Backtab, so sending Key_Tab with Shift would not
    // imitate the keyboard.
    QTest::keyClick(textArea(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("lineEndCombo"));
    EXPECT_EQ(text(), QByteArray());
}

TEST_F(BrowseProcess, EmptyOrBlankTextGivesAnEmptyResult)
{
    process(QStringLiteral("10"));
    EXPECT_EQ(window.lineCountText(), QStringLiteral("处理完成共:0"));
    // Typed text goes to the current folder, and the status bar says so.
    EXPECT_EQ(window.resultPathText(), QFileInfo(dir.filePath(u(u"处理后.txt"))).absoluteFilePath());
    EXPECT_EQ(read(dir.filePath(u(u"处理后.txt"))), QByteArray());

    // Width 0 is refused when the text has letters in it, but blank text must succeed with an
    // empty result. The test for blank text therefore has to come before the test of the width.
    textArea()->setText(QStringLiteral("  \t\r\n \r\n"));
    process(QStringLiteral("0")); // blank: no division, no error
    EXPECT_TRUE(catcher.boxes.empty());
    EXPECT_EQ(text(), QByteArray());
    EXPECT_EQ(window.lineCountText(), QStringLiteral("处理完成共:0"));
}

TEST_F(BrowseProcess, UnwritableFolderReportsAfterTheTextAreaChanged)
{
    QDir(dir.path()).mkdir(QStringLiteral("ro"));
    const QString path = write(QStringLiteral("ro/a.txt"), "abcdef");
    browse(path);
    // Without the write permission on the folder, the file in it can still be read, but no new
    // file can be created beside it. These bits do not bind root, so the expected refusal needs an
    // ordinary user.
    QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    process(QStringLiteral("4"));
    EXPECT_EQ(lastBoxText(),
              QStringLiteral("Cannot create file \"%1\". Permission denied.").arg(path + u(u"处理后.txt")));
    // The cut text and its count stay in the window even though the file could not be created. The
    // path of the result stays empty, so the status bar does not point to a file that is not
    // there.
    EXPECT_EQ(text(), "abcd\r\nef\r\n");
    EXPECT_EQ(window.lineCountText(), QStringLiteral("处理完成共:2"));
    EXPECT_EQ(window.resultPathText(), QString()); // nothing was written
    // Gives the owner write access back; without it the temporary folder could not delete the file
    // inside when the fixture goes.
    QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFileDevice::Permissions(0x7700));
}

TEST_F(BrowseProcess, UndoBringsBackThePreviousTextInOneStepAndBrowseClearsIt)
{
    browse(write(QStringLiteral("a.txt"), "abc\r\ndef\r\n"));
    EXPECT_FALSE(textArea()->isUndoAvailable());
    textArea()->setFocus();
    // After a load the caret is at the start, so it is moved behind the last line end. The typed
    // "gh" then forms an open last line.
    textArea()->SendScintilla(TextArea::SCI_DOCUMENTEND);
    QTest::keyClicks(textArea(), QStringLiteral("gh"));
    const QByteArray before = text();
    process(QStringLiteral("2"));
    EXPECT_EQ(text(), "ab\r\ncd\r\nef\r\ngh\r\n");
    // A replacement of the whole text must count as a single undo step, so one undo gives back the
    // earlier text, typed letters and line ends included.
    textArea()->undo();
    EXPECT_EQ(text(), before);
    textArea()->redo();
    EXPECT_EQ(text(), "ab\r\ncd\r\nef\r\ngh\r\n");

    // Loading starts a new history. Otherwise undo could bring the text of the earlier file back
    // under the new file's path.
    browse(write(QStringLiteral("b.txt"), "xyz"));
    EXPECT_FALSE(textArea()->isUndoAvailable());
    textArea()->undo();
    EXPECT_EQ(text(), "xyz\r\n");
}

// Undo and redo walk through typing and replacements alike, from the keys too, and
// an edit after an undo takes the way forward away.
TEST_F(BrowseProcess, UndoAndRedoAcrossTypingAndReplacements)
{
    browse(write(QStringLiteral("a.txt"), "abcdef"));
    textArea()->setFocus();
    // The caret is still at the start, so the letter lands before "abcdef" and width 3 gives
    // "xab", "cde" and "f".
    QTest::keyClicks(textArea(), QStringLiteral("x"));
    process(QStringLiteral("3"));
    EXPECT_EQ(text(), "xab\r\ncde\r\nf\r\n");
    EXPECT_TRUE(textArea()->canUndo());
    EXPECT_FALSE(textArea()->canRedo());
    textArea()->SendScintilla(TextArea::SCI_DOCUMENTEND);
    QTest::keyClicks(textArea(), QStringLiteral("y"));
    process(QStringLiteral("4"));
    const QByteArray twice = "xabc\r\ndefy\r\n";
    EXPECT_EQ(text(), twice);

    // The texts that four undos pass through, newest first: before the second cut, before "y",
    // before the first cut and before "x".
    const QByteArray steps[] = {"xab\r\ncde\r\nf\r\ny", "xab\r\ncde\r\nf\r\n", "xabcdef\r\n", "abcdef\r\n"};
    for (const QByteArray &step : steps) {
        QTest::keyClick(textArea(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(), step);
    }
    EXPECT_FALSE(textArea()->canUndo());
    // After the four undos the text is already the last entry, so redo starts at the one before
    // it: indexes 2, 1, 0. The fourth redo, back to the second cut, is left to the other key
    // below.
    for (int i = std::size(steps) - 2; i >= 0; --i) {
        QTest::keyClick(textArea(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(text(), steps[i]);
    }
    QTest::keyClick(textArea(), Qt::Key_Y, Qt::ControlModifier); // the component's own key for redo
    EXPECT_EQ(text(), twice);
    EXPECT_FALSE(textArea()->canRedo());

    // Undoing the second cut leaves a redo step open. Typing "z" drops that step, so the redo that
    // follows must do nothing.
    textArea()->undo();
    textArea()->SendScintilla(TextArea::SCI_DOCUMENTEND);
    QTest::keyClicks(textArea(), QStringLiteral("z"));
    EXPECT_FALSE(textArea()->canRedo());
    textArea()->redo();
    EXPECT_EQ(text(), "xab\r\ncde\r\nf\r\nyz");
    // Only "z" goes. It must not have been merged with the "y" typed earlier, since a replacement
    // and its undo lie between them.
    textArea()->undo();
    EXPECT_EQ(text(), "xab\r\ncde\r\nf\r\ny");
}

// The window writes, for the text of a file, the bytes that vellomar-cli writes for
// that file.
TEST_F(BrowseProcess, ResultIsByteForByteTheCommandLines)
{
    QStringEncoder gb18030("GB18030");
    const QString chinese = u(u"中文，标点。\u3000空格\r\n第二行😀");
    // The lengths are given for the sources with zero bytes, as a plain literal would end at the
    // first one: 9 bytes for "ab", NUL, "cd", CR LF, "ef". In "pair at the cut" the third UTF-16
    // unit is the first half of the emoji, so width 3 falls inside the pair. The UTF-16 sources
    // reuse the string's units as they lie in memory, which fits their FF FE mark on a
    // little-endian machine.
    const struct
    {
        const char *name;
        QByteArray source;
        int width;
    } cases[] = {
        {"utf-8 with mark", "\xEF\xBB\xBF" + chinese.toUtf8(), 4},
        {"utf-8 without mark", chinese.toUtf8(), 3},
        {"gb18030", gb18030.encode(chinese), 5},
        {"utf-16le",
         QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(chinese.utf16()), chinese.size() * 2), 2},
        {"cr and lf mixes", "ab\r\ncd\ref\n\ngh\n\r\rij", 3},
        {"line and paragraph separators", u(u"a\u2028b\u2029c\u0085d").toUtf8(), 2},
        {"nul", QByteArray("ab\0cd\r\nef", 9), 2},
        {"pair at the cut", u(u"ab😀cd").toUtf8(), 3},
        {"lone surrogate in utf-16",
         QByteArray("\xFF\xFE"
                    "a\0\x00\xD8"
                    "b\0",
                    8),
         1},
        {"blank text", " \t\r\n  \r\n", 10},
        {"utf-8 with a stray byte", u(u"中").repeated(2000).toUtf8() + "\xFF\r\nab", 7},
        {"empty", "", 10},
        // Shown in display pieces, which go like every line break.
        {"one long line", (u(u"长行") + QString(1500, u'x') + u(u"😀")).repeated(20).toUtf8() + "\r\nend", 7},
        {"long line in gb18030", gb18030.encode(u(u"中文").repeated(3000)), 4000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = write(QStringLiteral("source.txt"), c.source);
        const QString cliResult = dir.filePath(QStringLiteral("cli.txt"));
        QProcess cli;
        // The program writes to a file of its own, so neither result can overwrite the other, and
        // it reads the very file the window loads next.
        cli.start(QStringLiteral(VELLOMAR_CLI),
                  {QStringLiteral("-q"), QStringLiteral("-w"), QString::number(c.width), QStringLiteral("-o"),
                   cliResult, source});
        ASSERT_TRUE(cli.waitForFinished());
        // Without this stop, a failed run would leave the result of the case before in place and
        // the comparison would be made against that.
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().constData();

        browse(source);
        process(QString::number(c.width));
        // The file and the text area are both held against the same bytes. That works because
        // these runs use the default options, under which the text shown and the text written do
        // not differ.
        EXPECT_EQ(read(source + u(u"处理后.txt")), read(cliResult));
        EXPECT_EQ(text(), read(cliResult));
    }
    EXPECT_TRUE(catcher.boxes.empty());
}

// A new result takes its source's permission bits less the umask, as vellomar-cli's
// does: the result of a private file is private.
TEST_F(BrowseProcess, AResultIsNoMoreReadableThanItsSource)
{
    const QString source = write(QStringLiteral("diary.txt"), "abc");
    ASSERT_TRUE(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    browse(source);
    process(QStringLiteral("10"));
    EXPECT_EQ(QFile::permissions(source + u(u"处理后.txt")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

// The options give what the command line gives with the same options: every count,
// the punctuation rule, the columns' option, every encoding of the result, every
// paragraph mode with and without the indent; the status bar counts the lines
// written, empty ones included.
TEST_F(BrowseProcess, OptionsGiveTheCommandLinesBytes)
{
    const QString mixed
        = u(u"“中文”和English混排，（括号）里有ÄÖ与１２３。") + u(u"第二句！\r\n下一行😀👍🏽e\u0301…");
    QStringEncoder gb18030("GB18030");
    const QString novel = u(u"\u3000\u3000第一段“中文”\r\n接着，一行\n\r\n  （第二段）😀\r\n\t\r\n第三段");
    // Lines just under, just over and far over the length that the text area shows
    // over several rows (DisplayPieces::PieceBytes, 1,024 bytes: 341 and 342 Chinese
    // characters), which no mode may take for lines of their own.
    const QString longLines = u(u"\u3000\u3000") + QString(339, QChar(0x4E2D)) + u(u"\r\n")
        + QString(342, QChar(0x6587)) + u(u"\r\n\r\n  ") + QString(1500, QChar(0x5B57)) + u(u"。\r\n第二行。");
    const QByteArray sources[] = {
        mixed.toUtf8(),
        gb18030.encode(mixed),
        QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(mixed.utf16()), mixed.size() * 2),
        gb18030.encode(novel),
        longLines.toUtf8(),
    };
    const char *counts[] = {"units", "chars", "graphemes", "columns"};
    const char *encodings[] = {"utf-8", "utf-8-bom", "gb18030", "utf-16le", "same"};
    const char *modes[] = {"join", "lines", "blank", "indent"};
    struct Case
    {
        int source;
        int count;
        bool punctuation;
        bool ambiguousWide;
        int encoding;
        int paragraphs = 0;
        bool indent = false;
        bool lf = false;
    };
    std::vector<Case> cases;
    for (int count = 0; count < 4; ++count)
        for (const bool punctuation : {false, true})
            cases.push_back({0, count, punctuation, false, 0});
    cases.push_back({0, 3, true, true, 0});
    for (int source = 0; source < 3; ++source)
        for (int encoding = 1; encoding < 5; ++encoding)
            cases.push_back({source, 3, true, false, encoding, 0, false, encoding % 2 == 1});
    for (int mode = 0; mode < 4; ++mode)
        for (const bool indent : {false, true})
            cases.push_back({3, mode % 2 == 0 ? 0 : 3, true, false, 4, mode, indent, indent});
    for (int mode = 0; mode < 4; ++mode)
        for (int count = 0; count < 4; ++count)
            cases.push_back({4, count, count == 3, false, 0, mode, count % 2 == 1});

    auto *count = child<QComboBox>(window, "countCombo");
    auto *punctuation = child<QCheckBox>(window, "punctuationCheck");
    auto *ambiguousWide = child<QCheckBox>(window, "ambiguousWideCheck");
    auto *encoding = child<QComboBox>(window, "resultEncodingCombo");
    auto *paragraphs = child<QComboBox>(window, "paragraphsCombo");
    auto *indent = child<QCheckBox>(window, "indentCheck");
    auto *lineEnd = child<QComboBox>(window, "lineEndCombo");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(counts[c.count]) + (c.punctuation ? " punctuation" : "")
                     + (c.ambiguousWide ? " ambiguous-wide" : "") + " " + encodings[c.encoding] + " source "
                     + std::to_string(c.source) + " " + modes[c.paragraphs] + (c.indent ? " indent 2" : "")
                     + (c.lf ? " lf" : ""));
        const QString source = write(QStringLiteral("source.txt"), sources[c.source]);
        QStringList options
            = {QStringLiteral("-q"), QStringLiteral("-w6"), QStringLiteral("--count"), QLatin1String(counts[c.count])};
        if (c.punctuation)
            options << QStringLiteral("--punctuation");
        if (c.ambiguousWide)
            options << QStringLiteral("--ambiguous-wide");
        options << QStringLiteral("--paragraphs") << QLatin1String(modes[c.paragraphs]);
        if (c.indent)
            options << QStringLiteral("--indent=2");
        const auto runCli = [&](const QStringList &more) {
            QProcess cli;
            cli.start(QStringLiteral(VELLOMAR_CLI),
                      options + more + QStringList{QStringLiteral("-o"), QStringLiteral("-"), source});
            EXPECT_TRUE(cli.waitForFinished());
            EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().constData();
            return cli.readAllStandardOutput();
        };
        const QByteArray shown = runCli({});
        const QByteArray written = runCli({QStringLiteral("--result-encoding"), QLatin1String(encodings[c.encoding]),
                                           QStringLiteral("--line-end"), QLatin1String(c.lf ? "lf" : "crlf")});

        browse(source);
        count->setCurrentIndex(c.count);
        punctuation->setChecked(c.punctuation);
        ambiguousWide->setChecked(c.ambiguousWide);
        encoding->setCurrentIndex(c.encoding);
        paragraphs->setCurrentIndex(c.paragraphs);
        indent->setChecked(c.indent);
        lineEnd->setCurrentIndex(c.lf ? 1 : 0);
        process(QStringLiteral("6"));
        EXPECT_EQ(read(source + u(u"处理后.txt")), written);
        EXPECT_EQ(window.resultPathText(), QFileInfo(source + u(u"处理后.txt")).absoluteFilePath());
        const auto *panel = child<QLabel>(window, "resultPathPanel");
        EXPECT_EQ(panel->toolTip(), window.resultPathText());
        // Elided to what the panel shows, clear of the window's edge.
        EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width());
        EXPECT_LT(panel->mapTo(&window, panel->contentsRect().topRight()).x(), window.width() - 2);
        EXPECT_EQ(text(), shown);
        EXPECT_EQ(window.lineCountText(), QStringLiteral("处理完成共:%1").arg(shown.count("\r\n")));
    }
    EXPECT_TRUE(catcher.boxes.empty());
}

// The options start at their defaults, and the columns' option shows only with the
// count in columns.
TEST_F(BrowseProcess, OptionsStartAtTheirDefaults)
{
    EXPECT_EQ(child<QComboBox>(window, "countCombo")->currentText(), u(u"UTF-16 单位"));
    EXPECT_FALSE(child<QCheckBox>(window, "punctuationCheck")->isChecked());
    EXPECT_EQ(child<QComboBox>(window, "resultEncodingCombo")->currentText(), QStringLiteral("UTF-8"));
    auto *ambiguousWide = child<QCheckBox>(window, "ambiguousWideCheck");
    EXPECT_FALSE(ambiguousWide->isVisible());
    // Index 3 is the count in columns. The check box must appear at once with the choice, and
    // still unticked.
    child<QComboBox>(window, "countCombo")->setCurrentIndex(3);
    EXPECT_TRUE(ambiguousWide->isVisible());
    EXPECT_FALSE(ambiguousWide->isChecked());
    EXPECT_EQ(child<QComboBox>(window, "paragraphsCombo")->currentText(), u(u"合并全文"));
    EXPECT_FALSE(child<QCheckBox>(window, "indentCheck")->isChecked());
    for (const char *name : {"countCombo", "punctuationCheck", "ambiguousWideCheck", "resultEncodingCombo",
                             "paragraphsCombo", "indentCheck", "lineEndCombo"}) {
        EXPECT_FALSE(child(window, name)->toolTip().isEmpty()) << name;
        EXPECT_FALSE(child(window, name)->accessibleName().isEmpty()) << name;
    }
}

// Under a limit on the process's memory, a text too large for it is refused with a
// plain message, and everything stays as it was; nothing crashes.
TEST_F(BrowseProcess, TextsTooLargeForTheMemoryAreRefused)
{
    if (SanitizerOwnsMemory)
        GTEST_SKIP() << "a sanitizer's allocator runs this process's memory";
    const QString small = write(QStringLiteral("small.txt"), "abc");
    browse(small);
    const QByteArray line = u(u"一二三四五六七八九十一二三四五六七八九十\r\n").toUtf8();
    const QString large = write(QStringLiteral("large.txt"), line.repeated((40 << 20) / line.size()));

    const auto limitMemoryTo = [](qint64 more) {
        // Qt paints large areas with the threads of its global pool, started as
        // needed: one that cannot start under the limit would leave the painting
        // waiting for ever. Every one is started here, and kept.
        QThreadPool *pool = QThreadPool::globalInstance();
        pool->setExpiryTimeout(-1);
        const int threads = pool->maxThreadCount();
        QSemaphore started, go, done;
        for (int i = 0; i < threads; ++i) {
            pool->start([&] {
                started.release();
                go.acquire();
                done.release();
            });
        }
        started.acquire(threads);
        go.release(threads);
        done.acquire(threads);
        QFile status(QStringLiteral("/proc/self/status"));
        EXPECT_TRUE(status.open(QIODevice::ReadOnly));
        qint64 used = 0;
        for (const QByteArray &entry : status.readAll().split('\n'))
            if (entry.startsWith("VmSize:"))
                used = entry.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = rlim_t(used + more);
        setrlimit(RLIMIT_AS, &limit);
    };
    const auto lift = [] {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_AS, &limit);
    };

    // Too little for reading the text. (A document that finds no room fails alike:
    // see LongLines.ADocumentWithoutRoomIsRefused.)
    limitMemoryTo(40 << 20);
    browse(large);
    lift();
    EXPECT_TRUE(lastBoxText().startsWith(u(u"内存不足，容不下“large.txt”（40.0 MiB）。vellomar-cli")))
        << lastBoxText().toStdString();
    EXPECT_EQ(text(), "abc\r\n");
    EXPECT_EQ(pathEdit()->text(), small);

    // Past 32 MiB, memory is always mapped anew, where the limit holds.
    browse(large);
    const QByteArray shown = text();
    catcher.boxes.clear();
    limitMemoryTo(8 << 20);
    process(QStringLiteral("3"));
    lift();
    EXPECT_TRUE(lastBoxText().startsWith(u(u"内存不足，容不下处理后的文本"))) << lastBoxText().toStdString();
    EXPECT_TRUE(text() == shown);
    EXPECT_FALSE(QFile::exists(large + u(u"处理后.txt")));
}

TEST_F(BrowseProcess, EachBrowseStartsACleanDialogInTheFolderOfTheLastFile)
{
    QDir(dir.path()).mkdir(QStringLiteral("texts"));
    const QString first = write(QStringLiteral("texts/a.txt"), "a");
    QStringList folders, names;
    // Replaces the fixture's chooser but still answers with `chosen`, so browse() works as before.
    window.setFileChooser([&](QFileDialog &dialog) {
        folders.append(dialog.directory().absolutePath());
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        names.append(name ? name->text() : QStringLiteral("<none>"));
        if (name)
            name->setText(QStringLiteral("typed.txt")); // as a user would, then goes on
        return chosen;
    });
    browse(first);
    browse(QString()); // cancelled
    ASSERT_EQ(folders.size(), 2);
    // The second dialog opens in the folder of the loaded file, although the current folder is its
    // parent.
    EXPECT_EQ(folders[1], dir.filePath(QStringLiteral("texts")));
    // The first dialog was left with "typed.txt" in its name field, so an empty field in the
    // second shows that nothing was carried over.
    EXPECT_EQ(names, (QStringList{QString(), QString()}));
    EXPECT_TRUE(window.findChildren<QFileDialog *>().isEmpty()); // gone, pop-ups and all
}

TEST_F(BrowseProcess, MessagesAreShownAsPlainText)
{
    // The refused width is quoted in the message, so input from the user reaches the box. With
    // rich text, the tags would vanish and the number turn bold.
    process(QStringLiteral("<b>1</b>"));
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].text, QStringLiteral("'<b>1</b>' is not a valid integer value."));
    EXPECT_EQ(catcher.boxes[0].format, Qt::PlainText);
}

TEST_F(BrowseProcess, EnterPressesTheFocusedButton)
{
    textArea()->insert(QStringLiteral("abcdef"));
    widthEdit()->setText(QStringLiteral("4"));
    auto *button = child<QPushButton>(window, "processButton");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    // A key press does not wait for the work as clickAndWait does. Being idle is also true before
    // any work has started, so the wait asks for a count as well.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window.lineCountText().isEmpty() && !window.isBusy(); }, 10000));
    EXPECT_EQ(window.lineCountText(), QStringLiteral("处理完成共:2"));
}

TEST_F(BrowseProcess, ADroppedFileLoadsAsBrowseWould)
{
    const QString path = write(QStringLiteral("dropped.txt"), "one\ntwo");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(250, 250), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The drop event is sent directly rather than by a real drag, so nothing but this test ties it
    // to the enter event being accepted first. The MIME data is borrowed by both events and must
    // outlive them.
    QDropEvent drop(QPointF(250, 250), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window.isBusy(); }, 10000));
    EXPECT_EQ(text(), "one\r\ntwo\r\n");
    EXPECT_EQ(window.sourcePath(), path);
    EXPECT_EQ(window.recordCountText(), QStringLiteral("总记录:2"));
}

// A GBK name, chosen in Qt's dialog (which reads it as UTF-8), dropped (an address
// escapes its bytes) or handed over: read and its result written by its own bytes,
// and shown readably.
TEST_F(BrowseProcess, FileNamesThatAreNotUtf8PassThroughAsBytes)
{
    const QByteArray gbk = dir.path().toUtf8() + "/gbk\xD6\xD0.txt";
    ASSERT_TRUE(writeNativeFile(gbk, "abc"));
    browse(QString::fromUtf8(gbk)); // as the dialog gives it: U+FFFD for the bytes
    EXPECT_EQ(text(), "abc\r\n") << lastBoxText().toStdString();
    EXPECT_EQ(pathEdit()->text(), dir.path() + u(u"/gbk中.txt"));
    process(QStringLiteral("2"));
    EXPECT_EQ(readNativeFile(gbk + "处理后.txt"), "ab\r\nc\r\n");
    EXPECT_EQ(window.resultPathText(), dir.path() + u(u"/gbk中.txt处理后.txt"));

    ASSERT_TRUE(writeNativeFile(gbk, "dropped"));
    QMimeData mime;
    mime.setUrls({QUrl(QStringLiteral("file://") + QString::fromLatin1(gbk.toPercentEncoding("/")))});
    QDragEnterEvent enter(QPoint(250, 250), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(250, 250), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    EXPECT_TRUE(QTest::qWaitFor([this] { return text() == "dropped\r\n"; }, 10000));

    const QByteArray missing = dir.path().toUtf8() + "/no\xFF.txt";
    window.openFromElsewhere(vellomar::nameFromNative(missing));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !lastBoxText().isEmpty(); }, 10000));
    EXPECT_EQ(lastBoxText(),
              QStringLiteral("Cannot open file \"%1/no\\xFF.txt\". No such file or directory.").arg(dir.path()));
}

// Qt's dialog leaves out a file named in GBK: the dialog lists it below its own list,
// readably, and choosing it there loads it by its bytes. A folder without such names
// shows no list.
TEST_F(BrowseProcess, TheDialogListsFilesNamedInGbk)
{
    const QByteArray folder = dir.path().toUtf8();
    ASSERT_TRUE(writeNativeFile(folder + "/\xB2\xE2\xCA\xD4\xCE\xC4\xBC\xFE.txt", "测试")); // 测试文件.txt
    ASSERT_TRUE(writeNativeFile(folder + "/\xB6\xFE.TXT", "二"));                           // 二.TXT
    ASSERT_TRUE(writeNativeFile(folder + "/\xC8\xFD.csv", "三"));                           // not a text file
    write(QStringLiteral("utf8.txt"), "u");
    QDir(dir.path()).mkdir(QStringLiteral("plain"));
    write(QStringLiteral("plain/a.txt"), "a");
    QStringList listed;
    bool shownInPlain = true;
    window.setFileChooser([&](QFileDialog &dialog) {
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("foreignNamesList"));
        if (!list)
            return QString();
        for (int i = 0; i < list->count(); ++i)
            listed.append(list->item(i)->text());
        EXPECT_FALSE(list->parentWidget()->isHidden());
        EXPECT_EQ(list->accessibleName(), u(u"文件名为 GBK 等其他编码的文本文件"));
        // A folder's path typed as the file's name, and Enter.
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const auto goTo = [&](const QString &typed, const QString &to) {
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
            EXPECT_EQ(dialog.directory().absolutePath(), to);
        };
        goTo(dir.filePath(QStringLiteral("plain")), dir.filePath(QStringLiteral("plain")));
        shownInPlain = !list->parentWidget()->isHidden();
        goTo(QStringLiteral(".."), dir.path());
        if (list->count() == 2)
            emit list->itemActivated(list->item(1));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return QString();
    });
    clickAndWait(window, "browseButton");
    EXPECT_EQ(listed, (QStringList{u(u"二.TXT"), u(u"测试文件.txt")}));
    EXPECT_FALSE(shownInPlain);
    EXPECT_EQ(text(), "测试\r\n");
    EXPECT_EQ(pathEdit()->text(), dir.path() + u(u"/测试文件.txt"));
    process(QStringLiteral("1"));
    EXPECT_EQ(readNativeFile(folder + "/\xB2\xE2\xCA\xD4\xCE\xC4\xBC\xFE.txt处理后.txt"), "测\r\n试\r\n");
}

// A file handed over while a message about an earlier one is still open: the stale
// box goes, and the file loads.
TEST_F(BrowseProcess, AFileHandedOverClosesAStaleBox)
{
    auto *stale = new QMessageBox(QMessageBox::Critical, QStringLiteral("Vellomar"), QStringLiteral("stale"),
                                  QMessageBox::Ok, &window);
    stale->setAttribute(Qt::WA_DeleteOnClose);
    stale->open();
    // The pointer turns null when the box is deleted, which tells a deleted box from one that is
    // merely hidden.
    QPointer<QMessageBox> box(stale);
    window.openFromElsewhere(write(QStringLiteral("b.txt"), "b"));
    EXPECT_EQ(window.focusWidget(), textArea()); // a file given: its text is what comes next
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window.isBusy(); }, 10000));
    // A box that deletes itself on close does so through a deferred event. Delivering those events
    // here makes the check below independent of when the event loop would get to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(text(), "b\r\n");
}

// Requests that keep coming while a message about a failed one is open (a script,
// or someone else's flood) never open a box inside the box: one at a time, and only
// the latest few requests are kept.
TEST_F(BrowseProcess, AFloodOfHandOversShowsOneBoxAtATime)
{
    int open = 0;
    int mostOpen = 0;
    int shown = 0;
    vellomar::setMessageBoxHook([&](QMessageBox &) {
        // The counter goes up on entry and down on exit, so a box opened inside another would
        // bring it to 2.
        mostOpen = std::max(mostOpen, ++open);
        // Only the first box sends the flood; otherwise each later box would add a hundred
        // requests and the work would never run dry.
        if (++shown == 1) {
            for (int i = 0; i < 100; ++i)
                window.openFromElsewhere(dir.filePath(QStringLiteral("missing-%1.txt").arg(i)));
        }
        QTest::qWait(20); // the user reads it, while the event loop runs on
        --open;
    });
    window.openFromElsewhere(dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window.isBusy(); }, 20000));
    // The hook refers to this test's local counters, so it must be removed before they go out of
    // scope. The wait above is an EXPECT for that reason: a timeout still reaches this line.
    vellomar::setMessageBoxHook({});
    EXPECT_EQ(mostOpen, 1);
    // The first box and at most eight more, although a hundred requests came in. The lower bound
    // of two shows that the kept ones were really tried.
    EXPECT_LE(shown, 1 + 8);
    EXPECT_GE(shown, 2);
}

// Holds the window's work at one of its stops until the test lets it go: stop 0 is
// before the work starts, then one as each of its stages starts, and the last once
// it has ended, with nothing left but putting the outcome in place.
class HeldWork : public BrowseProcess
{
protected:
    void SetUp() override
    {
        BrowseProcess::SetUp();
        BackgroundTask::setWorkerHook([this] {
            // The add returns the value before it, so stops are numbered from 0, and the counter
            // has already moved past the stop at which the work is waiting.
            if (stopsPassed.fetchAndAddOrdered(1) == holdAt.loadAcquire())
                gate.acquire();
        });
    }
    void TearDown() override
    {
        // The work is let go first: after a test that failed halfway it may still be waiting at
        // the gate. Only then is the hook removed, which holds `this`.
        letGo();
        BackgroundTask::setWorkerHook({});
    }

    // Clicks `button` and waits until its work stands at `stop`.
    void clickAndHoldAt(const char *button, int stop)
    {
        // The counter and the stop are set before the click, since the work may reach its first
        // stop at once.
        stopsPassed.storeRelease(0);
        holdAt.storeRelease(stop);
        // A plain click, because clickAndWait would wait for work that cannot end while it is
        // held.
        click(window, button);
        EXPECT_TRUE(window.isBusy());
        // The counter passes `stop` just before the work waits at the gate. For stop 1 it reads 2.
        ASSERT_TRUE(QTest::qWaitFor([&] { return stopsPassed.loadAcquire() > stop; }, 10000));
    }

    void letGo()
    {
        // Cleared before the release, so the work runs through its later stops without being held
        // again.
        holdAt.storeRelease(-1);
        gate.release();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window.isBusy(); }, 10000));
        // If nothing was waiting, the release stays in the semaphore. Left there, it would let the
        // next held stop pass straight through.
        gate.tryAcquire(); // a release not taken
    }

    // The stops of the work behind `button`, counted on a run let go.
    int stopsOf(const char *button)
    {
        // Counts on a complete run, so the click has its full effect: a browse really loads and a
        // process really writes. Needs `holdAt` at -1, as it is at the start and after letGo.
        stopsPassed.storeRelease(0);
        clickAndWait(window, button);
        return stopsPassed.loadAcquire();
    }

    // Waits for the progress dialog and presses its Cancel.
    void cancelInTheProgressDialog()
    {
        QPointer<QProgressDialog> dialog; // deleted once the work has ended
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The dialog may not be there at once, so it is looked up anew on each try until
                // it is visible.
                dialog = window.findChild<QProgressDialog *>(QStringLiteral("progressDialog"));
                return dialog && dialog->isVisible();
            },
            10000));
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        // Pressing the button asks for the cancel, but the work is still held at its stop; it can
        // end only after letGo below.
        QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
        letGo();
        // The busy cursor must be taken off again as often as it was set, or it would stay over
        // the whole application.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(dialog && dialog->isVisible());
    }

    QSemaphore gate;
    // The counter never falls below 0, so -1 matches no stop. Both integers are atomic because the
    // test and the background work use them at the same time.
    QAtomicInt holdAt{-1};
    QAtomicInt stopsPassed{0};
};

TEST_F(HeldWork, CancelledBrowseLeavesEverythingAsItWas)
{
    const QString first = write(QStringLiteral("first.txt"), "one\r\ntwo");
    browse(first);
    QTest::keyClicks(textArea(), QStringLiteral("x"));

    // Set directly instead of through browse(), which would wait for the load to finish.
    chosen = write(QStringLiteral("second.txt"), "three");
    clickAndHoldAt("browseButton", 1);
    cancelInTheProgressDialog();

    EXPECT_EQ(text(), "xone\r\ntwo\r\n");
    EXPECT_EQ(window.recordCountText(), QStringLiteral("总记录:2"));
    EXPECT_EQ(pathEdit()->text(), first);
    EXPECT_EQ(window.sourcePath(), first);
    // The letter typed before the cancelled load can still be undone, so the load had not touched
    // the undo history.
    textArea()->undo();
    EXPECT_EQ(text(), "one\r\ntwo\r\n");
    EXPECT_TRUE(catcher.boxes.empty());
}

TEST_F(HeldWork, CancelledProcessLeavesEverythingAsItWasAndNoSecondRunsMeanwhile)
{
    const QString source = write(QStringLiteral("a.txt"), "abcdef");
    // Stands under the name the result would get, so a cancelled run that wrote anything would be
    // seen.
    const QString result = write(u(u"a.txt处理后.txt"), "earlier result");
    browse(source);
    QTest::keyClicks(textArea(), QStringLiteral("x"));

    widthEdit()->setText(QStringLiteral("2"));
    clickAndHoldAt("processButton", 1);
    // Clicks and keys meanwhile are not taken, nor kept for later.
    click(window, "processButton");
    click(window, "browseButton");
    QTest::keyClicks(textArea(), QStringLiteral("y"));
    cancelInTheProgressDialog();
    // Input that had been queued instead of dropped would be delivered here and start new work,
    // which the check of isBusy would catch.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isBusy());

    EXPECT_EQ(text(), "xabcdef\r\n");
    EXPECT_EQ(window.lineCountText(), QString());
    EXPECT_EQ(read(result), "earlier result");
    textArea()->undo();
    EXPECT_EQ(text(), "abcdef\r\n");

    // Work that is let go ends as usual.
    textArea()->redo();
    // The width is still 2, so the seven letters of "xabcdef" give lines of 2, 2, 2 and 1.
    clickAndWait(window, "processButton");
    EXPECT_EQ(read(result), "xa\r\nbc\r\nde\r\nf\r\n");
    EXPECT_TRUE(catcher.boxes.empty());
}

// A file handed over while another loads is not dropped: it loads next.
TEST_F(HeldWork, AFileHandedOverDuringWorkLoadsNext)
{
    chosen = write(QStringLiteral("first.txt"), "first");
    clickAndHoldAt("browseButton", 1);
    window.openFromElsewhere(write(QStringLiteral("second.txt"), "second"));
    // Waits until the window is idle, which it is only after the second file has been loaded too.
    letGo();
    EXPECT_EQ(text(), "second\r\n");
    EXPECT_EQ(window.recordCountText(), QStringLiteral("总记录:1"));
}

// Cancel at any stop of the work, the last included, where all is done but putting it
// in place, leaves everything as it was: the text, the status bar, undo, the path and
// the earlier result. So does closing the window.
TEST_F(HeldWork, CancelAtEveryStopLeavesEverythingAsItWas)
{
    const QString first = write(QStringLiteral("first.txt"), u(u"一二三\r\n四五").toUtf8());
    const QString second = write(QStringLiteral("second.txt"), "abc");
    const QString result = write(u(u"first.txt处理后.txt"), "earlier result");
    chosen = second;
    // The stops are measured rather than assumed. The second file goes first, so that the window
    // ends up with the first one; equal counts for both show that the number does not depend on
    // the file.
    const int browseStops = stopsOf("browseButton");
    chosen = first;
    ASSERT_EQ(stopsOf("browseButton"), browseStops);
    // An edit of its own makes the state recognisable: the text differs from the file, and there
    // is something to undo but nothing to redo.
    QTest::keyClicks(textArea(), QStringLiteral("x"));
    const auto expectAsItWas = [&](const char *what, int stop) {
        SCOPED_TRACE(std::string(what) + " cancelled at stop " + std::to_string(stop));
        EXPECT_EQ(text(), u(u"x一二三\r\n四五\r\n").toUtf8());
        EXPECT_EQ(window.recordCountText(), QStringLiteral("总记录:2"));
        EXPECT_EQ(window.lineCountText(), QString());
        EXPECT_EQ(pathEdit()->text(), first);
        EXPECT_EQ(read(result), "earlier result");
        EXPECT_TRUE(textArea()->canUndo());
        EXPECT_FALSE(textArea()->canRedo());
        EXPECT_TRUE(catcher.boxes.empty());
    };

    chosen = second;
    // Each cancelled run must leave the state it found, so the next round starts from the same one
    // without any reset.
    for (int stop = 0; stop < browseStops; ++stop) {
        clickAndHoldAt("browseButton", stop);
        window.backgroundTask().cancel();
        letGo();
        expectAsItWas("Browse", stop);
    }
    widthEdit()->setText(QStringLiteral("2"));
    // A fixed number, because measuring as for Browse would take a complete run, which changes the
    // text and overwrites the earlier result.
    const int processStops = 3; // before; cutting into the result file and the document; after
    for (int stop = 0; stop < processStops; ++stop) {
        clickAndHoldAt("processButton", stop);
        window.backgroundTask().cancel();
        letGo();
        expectAsItWas("Process", stop);
    }

    clickAndHoldAt("processButton", processStops - 1);
    // Closes at the last stop, where the outcome is ready but not yet in place. The window must
    // still discard it.
    window.close();
    letGo();
    EXPECT_FALSE(window.isVisible());
    expectAsItWas("Process, by closing the window,", processStops - 1);
    textArea()->undo();
    EXPECT_EQ(text(), u(u"一二三\r\n四五\r\n").toUtf8());
}

// Closing the window while the progress dialog is up, as a window manager's close
// does, cancels the work, writes nothing and closes the window: no modal dialog
// stands in the way of the close.
TEST_F(HeldWork, ClosingTheWindowDuringTheProgressDialogCancels)
{
    const QString source = write(QStringLiteral("source.txt"), "abcdef");
    const QString result = write(u(u"source.txt处理后.txt"), "earlier result");
    browse(source);
    for (const char *button : {"processButton", "browseButton"}) {
        SCOPED_TRACE(button);
        // The round before closed the window, so it has to be shown again.
        window.show();
        chosen = source;
        clickAndHoldAt(button, 1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto *dialog = window.findChild<QProgressDialog *>(QStringLiteral("progressDialog"));
                return dialog && dialog->isVisible();
            },
            10000));
        // A modal dialog would keep a close request from reaching the window behind it, so the
        // progress dialog must not be modal.
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
        window.close();
        letGo();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(read(result), "earlier result");
    }
}

// The desktop's opener, a stand-in on PATH that notes each address and exits as told.
class StandInOpener
{
public:
    explicit StandInOpener(const QString &folder, int exitStatus)
        : m_log(folder + QStringLiteral("/opened.txt"))
        , m_path(qgetenv("PATH"))
    {
        QFile script(folder + QStringLiteral("/xdg-open"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n").arg(m_log).arg(exitStatus).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(folder) + ':' + m_path);
    }
    ~StandInOpener() { qputenv("PATH", m_path); }
    StandInOpener(const StandInOpener &) = delete;
    StandInOpener &operator=(const StandInOpener &) = delete;

    QStringList opened() const
    {
        QFile log(m_log);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                             : QStringList();
    }

private:
    QString m_log;
    QByteArray m_path;
};

TEST_F(BrowseProcess, WebLinksOpenTheSitesOverHttps)
{
    {
        const StandInOpener opener(dir.path(), 0);
        click(window, "updateButton");
        click(window, "toolsButton");
        click(window, "updateButton");
        for (int i = 0; i < 100 && opener.opened().size() < 3; ++i)
            QTest::qWait(20);
        // Each opener runs on its own, so they may finish in any order.
        QStringList opened = opener.opened();
        opened.sort();
        EXPECT_EQ(opened,
                  (QStringList{QStringLiteral("https://tools.example.com/?v=xxxxxx1.0"),
                               QStringLiteral("https://update.example.com/?v=xxxxxx1.0"),
                               QStringLiteral("https://update.example.com/?v=xxxxxx1.0")}));
        QTest::qWait(100);
        EXPECT_TRUE(catcher.boxes.empty());
    }
    EXPECT_EQ(window.recordCountText(), QString());

    // A desktop with no browser for the address ("no method available", 3) shows the
    // address, to be copied.
    const QString other = dir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    const StandInOpener failing(other, 3);
    click(window, "toolsButton");
    for (int i = 0; i < 100 && catcher.boxes.empty(); ++i)
        QTest::qWait(20);
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_TRUE(catcher.boxes[0].text.endsWith(QStringLiteral("\nhttps://tools.example.com/?v=xxxxxx1.0")));
    EXPECT_TRUE(catcher.boxes[0].interaction & Qt::TextSelectableByMouse);
}

} // namespace

#include "MainWindowTest.moc"
