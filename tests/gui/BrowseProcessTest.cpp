/*
 * Drives the real window through its Browse and Process buttons on files in a temporary folder,
 * then checks the text area, the status texts, the message boxes and the result file. The fixture
 * answers the file dialog itself, so a test sets the path, clicks, and reads what the window
 * shows. Processing works on the text in the area, not on the file, and the result's name is the
 * browsed path with a suffix, or the bare suffix in the current folder when nothing was browsed.
 * Tests that need a source path therefore browse before they process.
 */
#include "WindowTest.h"

#include "MemoText.h"
#include "TestFiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using vellomar::MemoLines;
using vellomar::TextLines;

namespace {

QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

class BrowseProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A result without a browsed file lands in the current folder, so this keeps such files
        // inside the temporary one.
        QDir::setCurrent(dir.path());
        // Stands in for the dialog's answer and notes its name filters. It must be in place before
        // the first click on Button3. It reads the path at the time of the click, so each browse
        // can give another.
        form.setFileChooser([this](QFileDialog &dialog) {
            filters = dialog.nameFilters();
            return chosen;
        });
        form.show();
    }

    QString write(const QString &name, const QByteArray &bytes) const { return writeFile(dir.filePath(name), bytes); }
    static QByteArray read(const QString &path) { return readFile(path); }

    // An empty path stands for a cancelled dialog.
    void browse(const QString &path)
    {
        chosen = path;
        click(form, "Button3");
    }

    void process(const QString &width)
    {
        edit2()->setText(width);
        click(form, "Button4");
    }

    QPlainTextEdit *memo() const { return child<QPlainTextEdit>(form, "Memo1"); }
    QLineEdit *edit1() const { return child<QLineEdit>(form, "Edit1"); }
    QLineEdit *edit2() const { return child<QLineEdit>(form, "Edit2"); }

    // Gives the newest box only, or an empty string when none was shown; an older box can still be
    // the newest, so tests that expect silence check the list itself.
    QString lastBoxText() const { return catcher.boxes.empty() ? QString() : catcher.boxes.back().text; }

    // Declared before the form, so it is destroyed after it and the folder outlasts the window.
    QTemporaryDir dir;
    TForm1 form;
    BoxCatcher catcher;
    QString chosen;
    QStringList filters;
};

TEST_F(BrowseProcess, BrowseShowsTheLinesAndTheirCount)
{
    // Mixes CR LF, a lone LF and a last line without a break; all three count as lines, and the
    // area shows a break after the last one too.
    const QString path = write(u(u"三 行.txt"), QString::fromUtf16(u"一\r\n二\n三").toUtf8());
    browse(path);
    EXPECT_EQ(filters, QStringList{QStringLiteral("txt(*.txt)")});
    EXPECT_EQ(MemoLines(*memo()), (TextLines{u(u"一"), u(u"二"), u(u"三")}));
    EXPECT_EQ(memo()->toPlainText(), u(u"一\n二\n三\n"));
    EXPECT_EQ(form.statusText(0), QStringLiteral("总记录:3"));
    EXPECT_EQ(edit1()->text(), path);
    EXPECT_TRUE(catcher.boxes.empty());

    browse(write(QStringLiteral("empty.txt"), {}));
    EXPECT_EQ(memo()->toPlainText(), QString());
    EXPECT_EQ(form.statusText(0), QStringLiteral("总记录:0"));
}

TEST_F(BrowseProcess, CancelAndFailedLoadChangeNothing)
{
    const QString good = write(QStringLiteral("good.txt"), "abc");
    browse(good);
    browse(QString()); // cancelled
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    browse(missing);
    EXPECT_EQ(lastBoxText(), QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(missing));
    // The first three bytes mark the file as UTF-8, where C3 must be followed by a byte from 80 to
    // BF; 28 is not one, so decoding fails.
    browse(write(QStringLiteral("bad.txt"), "\xEF\xBB\xBF\xC3\x28"));
    EXPECT_EQ(lastBoxText(), u(u"No mapping for the Unicode character exists in the target multi-byte code page."));

    EXPECT_EQ(edit1()->text(), good);
    EXPECT_EQ(form.srcFileName(), good);
    EXPECT_EQ(memo()->toPlainText(), QStringLiteral("abc\n"));
    EXPECT_EQ(form.statusText(0), QStringLiteral("总记录:1"));

    process(QStringLiteral("10")); // the result still goes beside the text shown
    EXPECT_EQ(read(good + u(u"处理后.txt")), "abc\r\n");
}

TEST_F(BrowseProcess, ProcessCutsShowsCountsAndWritesBesideTheSource)
{
    const QString path = write(QStringLiteral("a.txt"), "abcdefghij\r\nklmnop\r\nqrstuvwxy\r\n");
    browse(path);
    process(QStringLiteral("10"));
    // The lines are joined before the cut: 10 + 6 + 9 = 25 characters give lines of 10, 10 and 5.
    const QByteArray expected = "abcdefghij\r\nklmnopqrst\r\nuvwxy\r\n";
    EXPECT_EQ(MemoLines(*memo()), (TextLines{QStringLiteral("abcdefghij"), QStringLiteral("klmnopqrst"), QStringLiteral("uvwxy")}));
    EXPECT_EQ(form.statusText(1), QStringLiteral("处理完成共:3"));
    EXPECT_EQ(form.statusText(0), QStringLiteral("总记录:3"));
    EXPECT_EQ(read(path + u(u"处理后.txt")), expected);

    // With the old result gone, the read below can only succeed if the second run writes the file
    // again.
    QFile::remove(path + u(u"处理后.txt"));
    process(QStringLiteral("10")); // same width again: same lines, written again
    EXPECT_EQ(form.statusText(1), QStringLiteral("处理完成共:3"));
    EXPECT_EQ(read(path + u(u"处理后.txt")), expected);

    // Leading spaces are accepted in a width, unlike trailing ones. The 25 characters now fall
    // into 12, 12 and 1.
    process(QStringLiteral("  12"));
    EXPECT_EQ(form.statusText(1), QStringLiteral("处理完成共:3"));
    EXPECT_EQ(read(path + u(u"处理后.txt")), "abcdefghijkl\r\nmnopqrstuvwx\r\ny\r\n");
    EXPECT_TRUE(catcher.boxes.empty());
}

TEST_F(BrowseProcess, RefusedWidthChangesNothing)
{
    const QString path = write(QStringLiteral("a.txt"), "abcdefghijklmnopqrstuvwxy");
    browse(path);
    const QString result = path + u(u"处理后.txt");
    // Text that is no integer, zero and a negative number each have their own message. The source
    // is not blank, which matters for zero: blank text is never divided.
    const struct
    {
        const char *width;
        const char16_t *message;
    } cases[] = {
        {"abc", u"'abc' is not a valid integer value."},
        {"12 ", u"'12 ' is not a valid integer value."},
        {"", u"'' is not a valid integer value."},
        {"0", u"Division by zero."},
        {"-5", u"分行字符数必须大于0."},
    };
    for (const auto &c : cases) {
        process(QString::fromLatin1(c.width));
        EXPECT_EQ(lastBoxText(), u(c.message));
        EXPECT_EQ(memo()->toPlainText(), QStringLiteral("abcdefghijklmnopqrstuvwxy\n"));
        EXPECT_EQ(form.statusText(1), QString());
        EXPECT_FALSE(QFile::exists(result));
    }
    // One box for each case, so no refusal reports twice.
    EXPECT_EQ(catcher.boxes.size(), std::size(cases));
}

TEST_F(BrowseProcess, TypedTextWithoutBrowseGoesToTheCurrentFolder)
{
    memo()->setFocus();
    QTest::keyClicks(memo(), QStringLiteral("abc"));
    QTest::keyClick(memo(), Qt::Key_Return);
    QTest::keyClicks(memo(), QStringLiteral("de"));
    // The Return typed between the two parts does not survive: abcde at width 2 gives ab, cd and
    // e.
    process(QStringLiteral("2"));
    EXPECT_EQ(form.statusText(1), QStringLiteral("处理完成共:3"));
    EXPECT_EQ(read(dir.filePath(u(u"处理后.txt"))), "ab\r\ncd\r\ne\r\n");
}

TEST_F(BrowseProcess, PastedBreaksOfEveryKindEndLines)
{
    // CR LF must count as one break, or an empty line would appear between ab and cd. Joined, the
    // eight characters give abc, def and gh at width 3.
    memo()->insertPlainText(QStringLiteral("ab\r\ncd\ref\ngh"));
    EXPECT_EQ(MemoLines(*memo()), (TextLines{QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("ef"), QStringLiteral("gh")}));
    process(QStringLiteral("3"));
    EXPECT_EQ(MemoLines(*memo()), (TextLines{QStringLiteral("abc"), QStringLiteral("def"), QStringLiteral("gh")}));
}

TEST_F(BrowseProcess, EmptyOrBlankTextGivesAnEmptyResult)
{
    process(QStringLiteral("10"));
    EXPECT_EQ(form.statusText(1), QStringLiteral("处理完成共:0"));
    EXPECT_EQ(read(dir.filePath(u(u"处理后.txt"))), QByteArray());

    // Spaces, tabs and breaks alone leave nothing to cut, so even a width of 0, refused for other
    // text, passes here.
    memo()->setPlainText(QStringLiteral("  \t\n \n"));
    process(QStringLiteral("0")); // blank: no division, no error
    EXPECT_TRUE(catcher.boxes.empty());
    EXPECT_EQ(memo()->toPlainText(), QString());
    EXPECT_EQ(form.statusText(1), QStringLiteral("处理完成共:0"));
}

TEST_F(BrowseProcess, UnwritableFolderReportsAfterTheTextAreaChanged)
{
    QDir(dir.path()).mkdir(QStringLiteral("ro"));
    const QString path = write(QStringLiteral("ro/a.txt"), "abcdef");
    browse(path);
    // Creating a file needs write permission on its folder, while reading the source needs only
    // the rest. Root would bypass this, so the test relies on running as an ordinary user.
    QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    process(QStringLiteral("4"));
    EXPECT_EQ(lastBoxText(), QStringLiteral("Cannot create file \"%1\". Permission denied.").arg(path + u(u"处理后.txt")));
    // The area and the count are updated before the file is written, so the failure leaves the new
    // lines on screen.
    EXPECT_EQ(MemoLines(*memo()), (TextLines{QStringLiteral("abcd"), QStringLiteral("ef")}));
    EXPECT_EQ(form.statusText(1), QStringLiteral("处理完成共:2"));
    // Gives the owner write permission back, without which the temporary folder could not remove
    // the file inside.
    QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFileDevice::Permissions(0x7700));
}

TEST_F(BrowseProcess, UndoBringsBackThePreviousTextInOneStep)
{
    browse(write(QStringLiteral("a.txt"), "abc\r\ndef\r\n"));
    // Typing after the load makes the state to return to differ from the file: abc, def and gh,
    // which width 2 cuts into four pairs.
    memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo(), QStringLiteral("gh"));
    const QString before = memo()->toPlainText();
    process(QStringLiteral("2"));
    EXPECT_EQ(memo()->toPlainText(), QStringLiteral("ab\ncd\nef\ngh\n"));
    // A single undo must restore everything. Replacing the text with setPlainText would clear the
    // history and leave nothing to undo.
    memo()->undo();
    EXPECT_EQ(memo()->toPlainText(), before);
    memo()->redo();
    EXPECT_EQ(memo()->toPlainText(), QStringLiteral("ab\ncd\nef\ngh\n"));
}

// Qt calls a URL handler's slot by name, so this needs Q_OBJECT and a slot named open, and the moc
// file included at the end.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

TEST_F(BrowseProcess, WebLinksOpenTheSitesOverHttps)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // Plain http is caught as well, so a link with the wrong scheme shows up in the comparison
    // instead of starting a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    click(form, "Button2");
    click(form, "Button5");
    click(form, "Button2");
    // The handlers hold for the whole process, so they are removed before the local catcher goes
    // out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    // value() gives an empty URL when fewer were caught, so a dead button fails the comparison
    // instead of reading past the list.
    const QStringList urls = {catcher.urls.value(0).toString(), catcher.urls.value(1).toString(),
                              catcher.urls.value(2).toString()};
    EXPECT_EQ(urls, (QStringList{QStringLiteral("https://update.example.com/?v=xxxxxx1.0"),
                                 QStringLiteral("https://tools.example.com/?v=xxxxxx1.0"),
                                 QStringLiteral("https://update.example.com/?v=xxxxxx1.0")}));
    EXPECT_EQ(form.statusText(0), QString());
}

} // namespace

#include "BrowseProcessTest.moc"
