/*
 * Runs the main window and its single-instance listener inside the test process, then sends them
 * files in two ways: by starting the real program again, or by writing requests straight to the
 * listener's socket. A file received is passed by signal to the window, which loads it, and the
 * tests read the result back from the text area. Sender, listener and window share one thread, so
 * nothing arrives until a wait runs the event loop. The last test stands apart and checks that
 * Qt's own texts are translated for Chinese locales.
 */
#include "gui/WindowTest.h"

#include "app/SingleInstance.h"
#include "app/TextArea.h"
#include "app/Translations.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

// This process is the first copy, with its window; real later starts hand it files.
class OpenFromElsewhere : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // Made only once XDG_RUNTIME_DIR points at the temporary folder, so that its lock and
        // socket land there and a copy already running in the real session isn't met.
        instance = std::make_unique<vellomar::SingleInstance>(QStringLiteral("Vellomar"));
        ASSERT_TRUE(instance->isFirst());
        // Connected before listen(), so that no file can be received with nobody to take it.
        QObject::connect(instance.get(), &vellomar::SingleInstance::fileReceived, &window,
                         &MainWindow::openFromElsewhere);
        instance->listen();
        window.show();
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", savedRuntime); }

    // Returns the exit code of the later start, or -1 if it crashed. The wait must keep the event
    // loop turning: QProcess::waitForFinished would block this thread, and the window could never
    // answer the process it waits for.
    int startAgain(const QStringList &arguments)
    {
        QProcess later;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        later.setProcessEnvironment(env);
        later.setWorkingDirectory(files.path());
        later.start(QStringLiteral(VELLOMAR_APP), arguments);
        // The window takes the file while the later start waits to be heard.
        EXPECT_TRUE(QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, 10'000));
        return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
    }

    QByteArray text() const { return child<vellomar::TextArea>(window, "textArea")->utf8Text(); }

    QTemporaryDir runtime;
    TemporaryDir files;
    QByteArray savedRuntime;
    MainWindow window;
    // Declared after the window and the folders, so it is destroyed before them.
    std::unique_ptr<vellomar::SingleInstance> instance;
    BoxCatcher catcher;
};

TEST_F(OpenFromElsewhere, ALaterStartHandsItsFileToTheRunningWindow)
{
    writeFile(files.filePath(QStringLiteral("given.txt")), "handed\nover");
    EXPECT_EQ(startAgain({QStringLiteral("given.txt")}), 0); // relative to where it started
    ASSERT_TRUE(QTest::qWaitFor([this] { return !text().isEmpty() && !window.isBusy(); }, 10000));
    // The lone LF becomes CR LF and the last line gets an end too: 11 bytes written, 14 shown.
    EXPECT_EQ(text(), "handed\r\nover\r\n");
    EXPECT_EQ(window.sourcePath(), files.filePath(QStringLiteral("given.txt")));
}

TEST_F(OpenFromElsewhere, ALaterStartWithoutAFileEndsAndLeavesNothingBehind)
{
    // QDir::System makes the listing include sockets; the lock and socket of the running copy are
    // there already, so only additions or losses show.
    const QStringList before = QDir(runtime.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    EXPECT_EQ(startAgain({}), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
    EXPECT_EQ(text(), QByteArray());
    EXPECT_TRUE(catcher.boxes.empty());
}

TEST_F(OpenFromElsewhere, GarbageOrTooMuchFromAPeerIsIgnored)
{
    const QString socketPath = QDir(runtime.path()).filePath(QStringLiteral("Vellomar.socket"));
    // No command, a relative path, a NUL inside the path, and 100,000 bytes with no line end. The
    // length 18 is given because a QByteArray made from the bare literal would stop at the NUL,
    // after 11 bytes.
    for (const QByteArray &request : {QByteArray("garbage\n"), QByteArray("open\trelative.txt\n"),
                                      QByteArray("open\t/tmp/a\0b.txt\n", 18), QByteArray(100'000, 'x')}) {
        QLocalSocket peer;
        peer.connectToServer(socketPath);
        ASSERT_TRUE(peer.waitForConnected(3000));
        peer.write(request);
        peer.waitForBytesWritten(3000);
        // Whether the peer gets disconnected isn't checked; the wait gives the listener up to 500
        // ms to read the request.
        static_cast<void>(QTest::qWaitFor([&] { return peer.state() == QLocalSocket::UnconnectedState; }, 500));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(text(), QByteArray());
    EXPECT_TRUE(catcher.boxes.empty());

    writeFile(files.filePath(QStringLiteral("after.txt")), "still heard");
    EXPECT_EQ(startAgain({files.filePath(QStringLiteral("after.txt"))}), 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return text() == "still heard\r\n" && !window.isBusy(); }, 10000));
}

// A name in GBK is handed over as its bytes, and opens.
TEST_F(OpenFromElsewhere, ANameThatIsNotUtf8IsHandedOverAsItsBytes)
{
    const QByteArray gbk = files.path().toUtf8() + "/gbk\xD6\xD0.txt";
    ASSERT_TRUE(writeNativeFile(gbk, "handed"));
    QLocalSocket peer;
    peer.connectToServer(QDir(runtime.path()).filePath(QStringLiteral("Vellomar.socket")));
    // Succeeds before the window accepts, as the system queues the connection; the request is read
    // once the wait below runs the event loop.
    ASSERT_TRUE(peer.waitForConnected(3000));
    peer.write("open\t" + gbk + '\n');
    peer.waitForBytesWritten(3000);
    EXPECT_TRUE(QTest::qWaitFor([this] { return text() == "handed\r\n" && !window.isBusy(); }, 10000));
}

// A cleaner of temporary folders may remove the socket while the window runs: the
// window makes it again, and a later start waits long enough to be heard.
TEST_F(OpenFromElsewhere, ARemovedSocketIsMadeAgain)
{
    // Only the socket goes: the lock stays held, so the later start still finds a first copy.
    ASSERT_TRUE(QFile::remove(QDir(runtime.path()).filePath(QStringLiteral("Vellomar.socket"))));
    writeFile(files.filePath(QStringLiteral("given.txt")), "heard");
    EXPECT_EQ(startAgain({QStringLiteral("given.txt")}), 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return text() == "heard\r\n" && !window.isBusy(); }, 10000));
}

TEST(Translations, QtsOwnTextsSpeakChineseInAChineseLocale)
{
    QTranslator *translator = vellomar::installQtTranslations(QLocale(QStringLiteral("zh_CN")));
    ASSERT_NE(translator, nullptr);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
    // Taken out before the second locale is tried, or this translator could answer for it.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    // Chinese of another region without its own translation still gets Chinese.
    translator = vellomar::installQtTranslations(QLocale(QLocale::Chinese, QLocale::Singapore));
    ASSERT_NE(translator, nullptr);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

} // namespace
