#include "core/decode/Encoding.h"
#include "core/decode/Gb18030.h"
#include "core/write/ResultWriter.h"
#include "support/Door.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace vellomar;
using namespace vellomar::test;

namespace {

struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// How the program's process is set up.
struct Child
{
    bool unprivileged = false;     // drops root, so that file permissions apply as for a user
    std::function<void()> prepare; // runs in the child before the program starts
    QString standardOutput;        // a file that standard output appends to

    static Child asUser()
    {
        Child child;
        child.unprivileged = true;
        return child;
    }
    static Child preparedBy(std::function<void()> prepare)
    {
        Child child;
        child.prepare = std::move(prepare);
        return child;
    }
    static Child appendingTo(const QString &file)
    {
        Child child;
        child.standardOutput = file;
        return child;
    }
};

class Cli : public testing::Test
{
protected:
    TemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

    QString write(const QString &name, const QByteArray &bytes) const { return writeFile(path(name), bytes); }
    static QByteArray read(const QString &file) { return readFile(file); }

    void start(QProcess &process, const QStringList &args, const Child &child) const
    {
        process.setWorkingDirectory(dir.path());
        process.setChildProcessModifier([child] {
            if (child.unprivileged && !dropRoot())
                _exit(99);
            if (child.prepare)
                child.prepare();
        });
        if (!child.standardOutput.isEmpty())
            process.setStandardOutputFile(child.standardOutput, QIODevice::Append);
        process.start(QStringLiteral(VELLOMAR_CLI), args);
    }

    CliRun run(const QStringList &args, const QByteArray &input = {}, const Child &child = {}) const
    {
        QProcess process;
        start(process, args, child);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120'000));
        return {process.exitCode(), process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
    }

    // Runs the program with arguments given as bytes, which may not be UTF-8: QProcess
    // would read them as UTF-8, so a shell makes them from octal escapes.
    CliRun runNative(const QList<QByteArray> &args) const
    {
        QString script = QStringLiteral("exec \"$0\"");
        for (const QByteArray &arg : args) {
            QString escaped;
            for (const char b : arg)
                escaped += QString::asprintf("\\%03o", unsigned(static_cast<unsigned char>(b)));
            script += QStringLiteral(" \"$(printf '%1')\"").arg(escaped);
        }
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral(VELLOMAR_CLI)});
        EXPECT_TRUE(process.waitForFinished(120'000));
        return {process.exitCode(), process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
    }

    // What the window writes for the same file and width.
    QByteArray windowResult(const QString &source, int width) const
    {
        return cutUtf8Text(readSourceText(source).utf8, width).utf8;
    }
};

TEST_F(Cli, WritesTheResultBesideEachSourceAndReportsIt)
{
    const QString chinese = write(QString::fromUtf16(u"中文 文件.txt"),
                                  QByteArray("\xD6\xD0\xCE\xC4\xB0\xA1\r\n\xB0\xA1\xB0\xA1")); // GBK
    const QString letters = write(QStringLiteral("with space.txt"), "abcdefghij\r\nklmnop\nqrstuvwxy");
    const CliRun r = run({QStringLiteral("-w"), QStringLiteral("2"), chinese, letters});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(read(resultFileName(chinese)), windowResult(chinese, 2));
    EXPECT_EQ(read(resultFileName(chinese)), QString::fromUtf16(u"中文\r\n啊啊\r\n啊\r\n").toUtf8());
    EXPECT_EQ(read(resultFileName(letters)), windowResult(letters, 2));
    EXPECT_EQ(QString::fromUtf8(r.out),
              QStringLiteral("%1: 2 records, 3 lines -> %2\n%3: 3 records, 13 lines -> %4\n")
                  .arg(chinese, resultFileName(chinese), letters, resultFileName(letters)));

    EXPECT_EQ(run({QStringLiteral("-q"), letters}).out, QByteArray());
    EXPECT_EQ(read(resultFileName(letters)), "abcdefghij\r\nklmnopqrst\r\nuvwxy\r\n");
}

TEST_F(Cli, StandardInputToStandardOutput)
{
    const CliRun r = run({QStringLiteral("--width"), QStringLiteral("3"), QStringLiteral("-")},
                         QString::fromUtf16(u"一二三\r\n四五六七").toUtf8());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString::fromUtf16(u"一二三\r\n四五六\r\n七\r\n").toUtf8());
    EXPECT_TRUE(r.err.contains(QStringLiteral("(standard input): 2 records, 3 lines")));
}

TEST_F(Cli, StreamsThatCannotBeReadTwice)
{
    // Marks count on standard input too, and a pipe named as FILE reads like a file.
    const QByteArray utf16 = QByteArray("\xFF\xFE") + QByteArray("a\0b\0\r\0\n\0c\0", 10);
    const CliRun fromStdin = run({QStringLiteral("-w2"), QStringLiteral("-")}, utf16);
    EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.err.toStdString();
    EXPECT_EQ(fromStdin.out, "ab\r\nc\r\n");

    const QByteArray gbk("\xD6\xD0\xCE\xC4");
    const CliRun fromPipe = run({QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("/dev/stdin")}, gbk);
    EXPECT_EQ(fromPipe.exitCode, 0) << fromPipe.err.toStdString();
    EXPECT_EQ(fromPipe.out, QString::fromUtf16(u"中文\r\n").toUtf8());
}

TEST_F(Cli, OutputOption)
{
    const QString source = write(QStringLiteral("a.txt"), "abc");
    EXPECT_EQ(run({QStringLiteral("-o"), path(QStringLiteral("out.txt")), source}).exitCode, 0);
    EXPECT_EQ(read(path(QStringLiteral("out.txt"))), "abc\r\n");
    EXPECT_FALSE(QFile::exists(resultFileName(source)));
    const CliRun toStdout = run({QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("-w1"), source});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, "a\r\nb\r\nc\r\n");
}

// A GBK name from an archive made on Chinese Windows: read, and its result named, by
// its own bytes; messages show it readably.
TEST_F(Cli, FileNamesThatAreNotUtf8PassThroughAsBytes)
{
    const QByteArray folder = dir.path().toUtf8() + '/';
    ASSERT_TRUE(writeNativeFile(folder + "gbk\xD6\xD0.txt", "abc"));
    const CliRun named = runNative({"-w", "2", "gbk\xD6\xD0.txt"});
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_EQ(readNativeFile(folder + "gbk\xD6\xD0.txt处理后.txt"), "ab\r\nc\r\n");
    EXPECT_EQ(named.out, "gbk\xD6\xD0.txt: 1 records, 2 lines -> gbk\xD6\xD0.txt处理后.txt\n");

    const CliRun output = runNative({"-o", "out\xFF.txt", "gbk\xD6\xD0.txt"});
    EXPECT_EQ(output.exitCode, 0) << output.err.toStdString();
    EXPECT_EQ(readNativeFile(folder + "out\xFF.txt"), "abc\r\n");
    EXPECT_FALSE(QFile::exists(path(QString::fromUtf8("out\xEF\xBF\xBD.txt"))));

    const CliRun missing = runNative({"no\xFF\xD6\xD0.txt"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
              QStringLiteral("vellomar-cli: Cannot open file \"%1/no\\xFF中.txt\". No such file or directory\n")
                  .arg(dir.path()));
}

TEST_F(Cli, UsageErrorsExitWithTwo)
{
    const QString source = write(QStringLiteral("a.txt"), "abc");
    const struct
    {
        QStringList args;
        const char *message;
    } cases[] = {
        {{QStringLiteral("--bogus"), source}, "Unknown option 'bogus'"},
        {{QStringLiteral("-o"), QStringLiteral("x"), source, source}, "-o takes one FILE only"},
        {{QStringLiteral("-o"), QStringLiteral("x"), QStringLiteral("-o"), QStringLiteral("y"), source},
         "-o takes one OUT only"},
        {{source, QStringLiteral("-w")}, "Missing value after '-w'"},
        {{QStringLiteral("-w"), QStringLiteral("12 "), source}, "'12 ' is not a valid integer value"},
        {{}, "no FILE given"},
        {{QStringLiteral("--count"), QStringLiteral("words"), source}, "unknown count 'words'"},
        {{QStringLiteral("--ambiguous-wide"), source}, "--ambiguous-wide needs --count columns"},
        {{QStringLiteral("--paragraphs"), QStringLiteral("words"), source},
         "unknown paragraph mode 'words'; use join, lines, blank or indent"},
        {{QStringLiteral("--indent"), QStringLiteral("9"), source}, "--indent needs a number from 0 to 8"},
        {{QStringLiteral("--indent=-1"), source}, "--indent needs a number from 0 to 8"},
        {{QStringLiteral("-w"), QStringLiteral("0"), source}, "分行字符数必须大于0"},
        {{QStringLiteral("-w-3"), source}, "分行字符数必须大于0"},
    };
    for (const auto &c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("vellomar-cli: ") + QString::fromUtf8(c.message)))
            << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(resultFileName(source)));

    // A wrong width is judged before any input is read: a stream that has not ended
    // yet does not hold it up.
    QProcess waiting;
    start(
        waiting,
        {QStringLiteral("-w"), QStringLiteral("0"), QStringLiteral("-e"), QStringLiteral("utf-8"), QStringLiteral("-")},
        {});
    ASSERT_TRUE(waiting.waitForStarted());
    waiting.write("abc");
    EXPECT_TRUE(waiting.waitForFinished(5000));
    EXPECT_EQ(waiting.exitCode(), 2);
    waiting.kill();
    waiting.waitForFinished();

    EXPECT_EQ(run({QStringLiteral("--help")}).exitCode, 0);
    const CliRun version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vellomar-cli 1.0\n");
}

// Every result encoding and line end holds the text: read back, each result is the
// UTF-8 result; `same` follows what the source was read as.
TEST_F(Cli, ResultEncodingsAndLineEndsHoldEveryCharacter)
{
    const QString text = u(u"春眠不觉晓，\r\n处处闻啼鸟。😀︐\u00E9a\u20AC");
    const QString source = write(QStringLiteral("a.txt"), text.toUtf8());
    const CliRun plain = run({QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("-w4"), source});
    ASSERT_EQ(plain.exitCode, 0);
    const QString expected = QString::fromUtf8(plain.out);
    const auto decode = [](const QByteArray &bytes, TextEncoding encoding) {
        if (encoding == TextEncoding::Gb18030) {
            QByteArray utf8(3 * bytes.size() + 4, Qt::Uninitialized);
            std::ptrdiff_t written = 0;
            gb18030ToUtf8(bytes.constData(), bytes.constData() + bytes.size(), true, utf8.data(), written);
            return QString::fromUtf8(utf8.first(written));
        }
        if (encoding == TextEncoding::Utf16LE)
            return QStringDecoder(QStringDecoder::Utf16LE)(bytes.sliced(2)).operator QString();
        return QString::fromUtf8(bytes);
    };
    const struct
    {
        const char *name;
        TextEncoding readAs;
        QByteArray mark;
    } encodings[] = {
        {"utf-8", TextEncoding::Utf8, {}},      {"utf-8-bom", TextEncoding::Utf8, "\xEF\xBB\xBF"},
        {"gb18030", TextEncoding::Gb18030, {}}, {"utf-16le", TextEncoding::Utf16LE, "\xFF\xFE"},
        {"same", TextEncoding::Utf8, {}},
    };
    for (const auto &e : encodings) {
        for (const char *lineEnd : {"crlf", "lf"}) {
            SCOPED_TRACE(std::string(e.name) + " " + lineEnd);
            const CliRun r = run({QStringLiteral("--result-encoding"), QLatin1String(e.name),
                                  QStringLiteral("--line-end"), QLatin1String(lineEnd), QStringLiteral("-w4"),
                                  QStringLiteral("-o"), QStringLiteral("-"), source});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_TRUE(r.out.startsWith(e.mark));
            const QString back = decode(
                e.mark.isEmpty() || e.readAs == TextEncoding::Utf16LE ? r.out : r.out.sliced(e.mark.size()), e.readAs);
            EXPECT_EQ(back,
                      QStringLiteral("lf") == QLatin1String(lineEnd) ? QString(expected).remove(u'\r') : expected);
        }
    }
    // The 2022 character comes out as its two-byte code.
    const CliRun gb = run({QStringLiteral("--result-encoding"), QStringLiteral("gb18030"), QStringLiteral("-o"),
                           QStringLiteral("-"), write(QStringLiteral("v.txt"), u(u"︐").toUtf8())});
    EXPECT_EQ(gb.out, "\xA6\xD9\r\n");

    // `same`: a GB18030 source (read as UTF-8 at first, then again), a UTF-16 one.
    const QByteArray gbk = QByteArray("abc") + "\xD6\xD0\xCE\xC4" + "\xD6\xD0\xCE\xC4";
    const CliRun sameGb = run({QStringLiteral("--result-encoding"), QStringLiteral("same"), QStringLiteral("-o"),
                               QStringLiteral("-"), QStringLiteral("-w3"), write(QStringLiteral("g.txt"), gbk)});
    EXPECT_EQ(sameGb.out, QByteArray("abc\r\n\xD6\xD0\xCE\xC4\xD6\xD0\r\n\xCE\xC4\r\n"));
    const CliRun sameUtf16 = run({QStringLiteral("--result-encoding"), QStringLiteral("same"), QStringLiteral("-o"),
                                  QStringLiteral("-"), write(QStringLiteral("w.txt"), QByteArray("\xFF\xFEz\0", 4))});
    EXPECT_EQ(sameUtf16.out, QByteArray("\xFF\xFEz\0\r\0\n\0", 8));
    // A blank text gives an empty result, mark and all.
    const CliRun blank = run({QStringLiteral("--result-encoding"), QStringLiteral("utf-16le"), QStringLiteral("-o"),
                              QStringLiteral("-"), write(QStringLiteral("b.txt"), " \r\n")});
    EXPECT_EQ(blank.out, QByteArray());

    for (const QStringList &wrong : {QStringList{QStringLiteral("--result-encoding"), QStringLiteral("latin1")},
                                     QStringList{QStringLiteral("--line-end"), QStringLiteral("cr")}}) {
        const CliRun r = run(wrong + QStringList{source});
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    }
}

// The counts and the punctuation rule reach the cutter, from a file and streamed.
TEST_F(Cli, CutRules)
{
    const QString source = write(QStringLiteral("rules.txt"), QString::fromUtf16(u"ab中文，字").toUtf8());
    const struct
    {
        QStringList args;
        const char16_t *result;
    } cases[] = {
        {{QStringLiteral("-w3")}, u"ab中\r\n文，字\r\n"},
        {{QStringLiteral("-w3"), QStringLiteral("--count"), QStringLiteral("columns")},
         u"ab\r\n中\r\n文\r\n，\r\n字\r\n"},
        {{QStringLiteral("-w4"), QStringLiteral("--count=COLUMNS"), QStringLiteral("--punctuation")},
         u"ab中\r\n文，\r\n字\r\n"},
        {{QStringLiteral("-w2"), QStringLiteral("--punctuation"), QStringLiteral("-e"), QStringLiteral("utf-8")},
         u"ab\r\n中文，\r\n字\r\n"},
    };
    for (const auto &c : cases) {
        const CliRun r = run(c.args + QStringList{QStringLiteral("-o"), QStringLiteral("-"), source});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(r.out), QString::fromUtf16(c.result)) << c.args.join(u' ').toStdString();
    }
}

// A hard-wrapped novel re-flowed: its paragraphs kept apart, from a file and streamed,
// in any result form; the report counts the empty lines too.
TEST_F(Cli, ParagraphsAreKeptApart)
{
    const QString source
        = write(QStringLiteral("novel.txt"),
                QString::fromUtf16(u"\u3000\u3000第一章很\r\n长的一段\r\n\r\n  “第二段”\r\n").toUtf8());
    const struct
    {
        QStringList args;
        const char16_t *result;
    } cases[] = {
        {{QStringLiteral("--paragraphs=blank")}, u"\u3000\u3000第一章很\r\n长的一段\r\n\r\n  “第二段\r\n”\r\n"},
        {{QStringLiteral("--paragraphs"), QStringLiteral("INDENT"), QStringLiteral("--indent"), QStringLiteral("1")},
         u"\u3000第一章很长\r\n的一段\r\n\r\n\u3000“第二段”\r\n"},
        {{QStringLiteral("--paragraphs"), QStringLiteral("lines"), QStringLiteral("--line-end"), QStringLiteral("lf"),
          QStringLiteral("-e"), QStringLiteral("utf-8")},
         u"\u3000\u3000第一章很\n长的一段\n\n  “第二段\n”\n"},
        {{QStringLiteral("--indent"), QStringLiteral("0")}, u"第一章很长的\r\n一段  “第\r\n二段”\r\n"},
    };
    for (const auto &c : cases) {
        const CliRun r
            = run(c.args + QStringList{QStringLiteral("-w6"), QStringLiteral("-o"), QStringLiteral("-"), source});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(r.out), QString::fromUtf16(c.result)) << c.args.join(u' ').toStdString();
    }
    const CliRun report = run({QStringLiteral("-w6"), QStringLiteral("--paragraphs"), QStringLiteral("blank"),
                               QStringLiteral("--result-encoding"), QStringLiteral("gb18030"), source});
    EXPECT_EQ(QString::fromUtf8(report.out),
              QStringLiteral("%1: 4 records, 5 lines -> %2\n").arg(source, resultFileName(source)));
    QFile result(resultFileName(source));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(),
              QByteArray("\xA1\xA1\xA1\xA1\xB5\xDA\xD2\xBB\xD5\xC2\xBA\xDC\r\n"
                         "\xB3\xA4\xB5\xC4\xD2\xBB\xB6\xCE\r\n\r\n  \xA1\xB0\xB5\xDA\xB6\xFE\xB6\xCE\r\n"
                         "\xA1\xB1\r\n"));
}

// Each failure gives its message, keeps an earlier result and lets the next FILE run.
TEST_F(Cli, FailuresKeepEarlierResultsAndGoOn)
{
    const QString good = write(QStringLiteral("good.txt"), "abc");
    const QString badUtf8 = write(QStringLiteral("bad-utf8.txt"), "\xEF\xBB\xBF\xC3\x28");
    const QString badUtf8Again = write(QStringLiteral("bad-again.txt"), "\xEF\xBB\xBF\xED\xA0\x80");
    write(QString::fromUtf16(u"bad-utf8.txt处理后.txt"), "earlier");
    write(QString::fromUtf16(u"bad-again.txt处理后.txt"), "earlier");
    const QString encoding
        = QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");

    const CliRun r = run({QStringLiteral("missing.txt"), dir.path(), badUtf8, badUtf8Again, good});
    EXPECT_EQ(r.exitCode, 1);
    // Every message names its FILE: in a batch, nobody could tell which one failed.
    EXPECT_EQ(r.err,
              QStringLiteral("vellomar-cli: Cannot open file \"%1\". No such file or directory\n"
                             "vellomar-cli: Cannot open file \"%2\". Is a directory\n"
                             "vellomar-cli: %4: %3\nvellomar-cli: %5: %3\n")
                  .arg(path(QStringLiteral("missing.txt")), dir.path(), encoding, badUtf8, badUtf8Again));
    EXPECT_EQ(read(resultFileName(badUtf8)), "earlier");
    EXPECT_EQ(read(resultFileName(badUtf8Again)), "earlier");
    EXPECT_EQ(read(resultFileName(good)), "abc\r\n");
}

// A FILE that fails for want of memory or of a thread is that FILE's error, as any
// other: a message, the next FILE, exit status 1, never an abort. (A limit of one
// process for the user leaves no room for the reading thread.)
TEST_F(Cli, WantOfAThreadIsTheFilesOwnError)
{
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    // Read beside the work only when larger than a slice of reading; a small one is
    // read on the program's own thread.
    const QString first = write(QStringLiteral("first.txt"), QByteArray(300'000, 'a'));
    const QString second = write(QStringLiteral("second.txt"), QByteArray(300'000, 'b'));
    const QString small = write(QStringLiteral("small.txt"), "abc");
    Child child = Child::asUser();
    child.prepare = [] {
        const rlimit one{1, 1};
        setrlimit(RLIMIT_NPROC, &one);
    };
    const CliRun r = run({QStringLiteral("-q"), first, second, small}, {}, child);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(read(resultFileName(small)), "abc\r\n");
    // (Under the sanitizers, their own runtime may say more.)
    for (const QString &file : {first, second}) {
        EXPECT_TRUE(r.err.contains(QStringLiteral("vellomar-cli: %1: Resource temporarily unavailable\n").arg(file)))
            << r.err.toStdString();
    }
}

TEST_F(Cli, PermissionsAreReported)
{
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    const QString locked = write(QStringLiteral("locked.txt"), "abc");
    QFile::setPermissions(locked, QFileDevice::Permissions());
    const CliRun unreadable = run({locked}, {}, Child::asUser());
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_EQ(unreadable.err, QStringLiteral("vellomar-cli: Cannot open file \"%1\". Permission denied\n").arg(locked));

    QDir(dir.path()).mkdir(QStringLiteral("ro"));
    const QString source = write(QStringLiteral("ro/a.txt"), "abc");
    write(QString::fromUtf16(u"ro/a.txt处理后.txt"), "earlier");
    QFile::setPermissions(path(QStringLiteral("ro")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                              | QFileDevice::ExeOther);
    const CliRun unwritable = run({source}, {}, Child::asUser());
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_TRUE(unwritable.err.startsWith(
        QStringLiteral("vellomar-cli: Cannot create file \"%1\". ").arg(resultFileName(source))))
        << unwritable.err.toStdString();
    EXPECT_EQ(read(resultFileName(source)), "earlier");
    QFile::setPermissions(path(QStringLiteral("ro")), QFileDevice::Permissions(0x7777));

    // A result made read-only is kept, though its folder would allow replacing it.
    const QString kept = write(QStringLiteral("kept.txt"), "abc");
    write(QString::fromUtf16(u"kept.txt处理后.txt"), "earlier");
    QFile::setPermissions(resultFileName(kept), QFileDevice::ReadOwner | QFileDevice::ReadOther);
    const CliRun readOnly = run({kept}, {}, Child::asUser());
    EXPECT_EQ(readOnly.exitCode, 1);
    EXPECT_EQ(readOnly.err,
              QStringLiteral("vellomar-cli: Cannot create file \"%1\". Permission denied\n").arg(resultFileName(kept)));
    EXPECT_EQ(read(resultFileName(kept)), "earlier");
}

TEST_F(Cli, UnusualButValidInput)
{
    const QString empty = write(QStringLiteral("empty.txt"), {});
    QByteArray binary(4096, Qt::Uninitialized);
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) % 251);
    const QString bin = write(QStringLiteral("binary.dat"), binary);
    const QString longLine = write(QStringLiteral("long.txt"), QByteArray(100'000'000, 'x'));

    const CliRun r = run({QStringLiteral("-q"), empty, bin, longLine});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(read(resultFileName(empty)), QByteArray());
    EXPECT_EQ(read(resultFileName(bin)), windowResult(bin, 10));
    EXPECT_EQ(QFileInfo(resultFileName(longLine)).size(), 120'000'000);
}

// The process's own streams, named as files, are the streams themselves: written in
// place, appended to where the stream appends, never replaced.
TEST_F(Cli, StreamsNamedAsFilesAreWrittenInPlace)
{
    const QString source = write(QStringLiteral("a.txt"), "abc");
    for (const QString &name :
         {QStringLiteral("/dev/stdout"), QStringLiteral("/dev/fd/1"), QStringLiteral("/proc/self/fd/1")}) {
        const QString log = write(QStringLiteral("log.txt"), "log\n");
        const CliRun r = run({QStringLiteral("-q"), QStringLiteral("-o"), name, source}, {}, Child::appendingTo(log));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(read(log), "log\nabc\r\n") << name.toStdString();
    }

    // A descriptor given to the program is one of its streams; one it opened itself
    // (a copy of standard input, an event counter) is never written to.
    const QByteArray log = QFile::encodeName(write(QStringLiteral("log.txt"), "log\n"));
    const Child givenFive = Child::preparedBy([log] {
        const int fd = ::open(log.constData(), O_WRONLY | O_APPEND);
        if (fd < 0 || ::dup2(fd, 5) < 0)
            _exit(98);
    });
    CliRun r = run({QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("/dev/fd/5"), source}, {}, givenFive);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(read(QFile::decodeName(log)), "log\nabc\r\n");
    // Descriptors that this test's own runner passed on are closed first, so that the
    // program's own take the numbers 3 and up.
    const Child givenNone = Child::preparedBy([] {
        for (int fd = 3; fd < 64; ++fd)
            if (const int flags = ::fcntl(fd, F_GETFD); flags != -1 && (flags & FD_CLOEXEC) == 0)
                ::close(fd);
    });
    for (const QString &own :
         {QStringLiteral("/dev/fd/3"), QStringLiteral("/dev/fd/4"), QStringLiteral("/proc/self/fd/4")}) {
        r = run({QStringLiteral("-o"), own, QStringLiteral("-")}, "一二三\n", givenNone);
        EXPECT_EQ(r.exitCode, 1) << own.toStdString();
        EXPECT_EQ(r.err, QStringLiteral("vellomar-cli: Cannot create file \"%1\". Bad file descriptor\n").arg(own));
    }
}

// Every failure to write gives the system's reason: a full disk is not "Unknown
// error", standard output is named as such, and the exit status is 1.
TEST_F(Cli, WriteFailuresGiveTheSystemsReason)
{
    const QString source = write(QStringLiteral("a.txt"), QByteArray(300'000, 'a'));
    write(QString::fromUtf16(u"a.txt处理后.txt"), "earlier");
    // A file size limit stops a write part of the way, as a disk that fills up does.
    // The limit's signal would end the program, leaving a temporary file where the
    // system cannot make files without a name: it is taken as the write error it is.
    const CliRun limited = run({source}, {}, Child::preparedBy([] {
                                   const rlimit limit{100'000, 100'000};
                                   setrlimit(RLIMIT_FSIZE, &limit);
                               }));
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_EQ(limited.err,
              QStringLiteral("vellomar-cli: Cannot create file \"%1\". File too large\n").arg(resultFileName(source)));
    EXPECT_EQ(read(resultFileName(source)), "earlier");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    const QString noSpace = QStringLiteral("No space left on device");
    const struct
    {
        QStringList args;
        QString message;
    } cases[] = {
        {{QStringLiteral("-o"), QStringLiteral("-"), source},
         QStringLiteral("Cannot write to standard output. ") + noSpace},
        {{QStringLiteral("-"), QStringLiteral("-e"), QStringLiteral("utf-8")},
         QStringLiteral("Cannot write to standard output. ") + noSpace},
        {{source}, QStringLiteral("Cannot write to standard output. ") + noSpace}, // the report
        {{QStringLiteral("-o"), QStringLiteral("/dev/full"), source},
         QStringLiteral("Cannot create file \"/dev/full\". ") + noSpace},
        {{QString()}, QStringLiteral("Cannot open file \"\". The file name is empty")},
    };
    for (const auto &c : cases) {
        const CliRun r = run(c.args, "abc", Child::appendingTo(QStringLiteral("/dev/full")));
        EXPECT_EQ(r.exitCode, 1) << c.message.toStdString();
        EXPECT_EQ(r.err, QStringLiteral("vellomar-cli: %1\n").arg(c.message));
    }

    const CliRun closed
        = run({QStringLiteral("-o"), QStringLiteral("-"), source}, {}, Child::preparedBy([] { close(STDOUT_FILENO); }));
    EXPECT_EQ(closed.exitCode, 1);
    EXPECT_EQ(closed.err, QStringLiteral("vellomar-cli: Cannot write to standard output. Bad file descriptor\n"));
}

// Standard input is kept in the temporary folder when it may have to be read twice;
// told the encoding, the program streams it instead, with no copy.
TEST_F(Cli, StandardInputWithAndWithoutACopy)
{
    // A temporary folder that is a file: nothing can be made in it.
    const QString notAFolder = write(QStringLiteral("not-a-folder"), {});
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    const CliRun copied = run({QStringLiteral("-")}, "abc");
    EXPECT_EQ(copied.exitCode, 1);
    EXPECT_EQ(copied.err,
              QStringLiteral("vellomar-cli: Cannot copy standard input to the temporary folder "
                             "\"%1\". Not a directory\n")
                  .arg(notAFolder));
    // One that is missing is named too, and nothing is made anywhere else.
    qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("missing"))));
    const CliRun missing = run({QStringLiteral("-")}, "abc");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
              QStringLiteral("vellomar-cli: Cannot copy standard input to the temporary folder "
                             "\"%1\". No such file or directory\n")
                  .arg(path(QStringLiteral("missing"))));

    const QByteArray utf16 = QByteArray("\xFF\xFE") + QByteArray("a\0b\0c\0", 6);
    const struct
    {
        const char *encoding;
        QByteArray input;
        QByteArray output;
        QString warning;
    } cases[] = {
        {"utf-8",
         "\xEF\xBB\xBF"
         "ab\xFF"
         "c",
         "ab\r\n\xEF\xBF\xBD"
         "c\r\n",
         QStringLiteral("vellomar-cli: (standard input): 1 invalid UTF-8 sequences replaced by U+FFFD\n")},
        {"GB18030", "\xD6\xD0\xCE\xC4\x80", "\xE4\xB8\xAD\xE6\x96\x87\r\n\xE2\x82\xAC\r\n", {}},
        {"utf-16le", utf16, "ab\r\nc\r\n", {}},
        {"utf-16be", QByteArray("\0a\0b", 4), "ab\r\n", {}},
        {"utf-8", " \t\r\n ", "", {}}, // a blank text: an empty result, though it streams
    };
    for (const auto &c : cases) {
        const CliRun r = run({QStringLiteral("-q"), QStringLiteral("-w2"), QStringLiteral("-e"),
                              QString::fromLatin1(c.encoding), QStringLiteral("-")},
                             c.input);
        EXPECT_EQ(r.exitCode, 0) << c.encoding << r.err.toStdString();
        EXPECT_EQ(r.out, c.output) << c.encoding;
        EXPECT_EQ(r.err, c.warning) << c.encoding;
    }
    qputenv("TMPDIR", environment.value(QStringLiteral("TMPDIR")).toLocal8Bit());
    if (!environment.contains(QStringLiteral("TMPDIR")))
        qunsetenv("TMPDIR");
}

// Streamed, a result holds back the text's blank start until the text proves not
// blank; a long one waits in a temporary file.
TEST_F(Cli, StreamedResultsOfLongBlankStarts)
{
    const QByteArray blank(200'000, ' ');
    const CliRun blankOnly
        = run({QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("utf-8"), QStringLiteral("-")}, blank);
    EXPECT_EQ(blankOnly.exitCode, 0) << blankOnly.err.toStdString();
    EXPECT_EQ(blankOnly.out, QByteArray());
    const CliRun text = run({QStringLiteral("-q"), QStringLiteral("-w"), QStringLiteral("150000"), QStringLiteral("-e"),
                             QStringLiteral("utf-8"), QStringLiteral("-")},
                            blank + "x");
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_EQ(text.out, QByteArray(150'000, ' ') + "\r\n" + QByteArray(50'000, ' ') + "x\r\n");

    // /dev/null keeps nothing: a GB18030 source, read again from its start, goes there too.
    const QString gbk = write(QStringLiteral("gbk.txt"), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(run({QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("/dev/null"), gbk}).exitCode, 0);
}

TEST_F(Cli, WarnsOfInvalidUtf8ReadAsReplacementCharacters)
{
    const QString source = write(QStringLiteral("a.txt"), QString(2000, QChar(0x4E2D)).toUtf8() + "\xFF");
    const CliRun r = run({QStringLiteral("-q"), source});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, QStringLiteral("vellomar-cli: %1: 1 invalid UTF-8 sequences replaced by U+FFFD\n").arg(source));
    EXPECT_TRUE(read(resultFileName(source)).endsWith("\xEF\xBF\xBD\r\n"));
}

// A mark is skipped, GB18030's own (the code of U+FEFF) too, and an odd final byte
// of UTF-16 is ignored, whether it follows the mark or a character.
TEST_F(Cli, MarksAndOddBytesFollowOneRule)
{
    const struct
    {
        const char *name;
        QStringList options;
        QByteArray source;
        QByteArray result;
    } cases[] = {
        {"utf-16 mark and one byte",
         {},
         QByteArray("\xFF\xFE"
                    "a",
                    3),
         ""},
        {"utf-16 mark and three bytes",
         {},
         QByteArray("\xFF\xFE"
                    "a\0b",
                    5),
         "a\r\n"},
        {"utf-16 named, one byte",
         {QStringLiteral("-e"), QStringLiteral("utf-16le")},
         QByteArray("\xFF\xFE"
                    "a",
                    3),
         ""},
        {"gb18030 mark, named",
         {QStringLiteral("-e"), QStringLiteral("gb18030")},
         QByteArray("\x84\x31\x95\x33\xD6\xD0"),
         u(u"中\r\n").toUtf8()},
        {"gb18030 mark, found", {}, QByteArray("\x84\x31\x95\x33\xD6\xD0"), u(u"中\r\n").toUtf8()},
    };
    for (const auto &c : cases) {
        const QString source = write(QStringLiteral("source.txt"), c.source);
        const CliRun r = run(c.options + QStringList{QStringLiteral("-q"), source});
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(read(resultFileName(source)), c.result) << c.name;
    }
}

// A source that reports a size of 0 (the files of /proc, some FUSE file systems) is
// judged UTF-8 or not by the bytes read, as a regular file with the same bytes is.
TEST_F(Cli, ASourceOfNoReportedSizeIsJudgedByItsBytes)
{
    static const QByteArray value = "X=" + u(u"中").repeated(1500).toUtf8() + "\xFF" + u(u"中").repeated(1500).toUtf8();
    const QString out = path(QStringLiteral("out.txt"));
    const CliRun r = run({QStringLiteral("-q"), QStringLiteral("-w"), QStringLiteral("100000"), QStringLiteral("-o"),
                          out, QStringLiteral("/proc/self/environ")},
                         {}, Child::preparedBy([] {
                             clearenv();
                             putenv(const_cast<char *>(value.constData()));
                         }));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("1 invalid UTF-8 sequences replaced"))) << r.err.toStdString();
    // One piece; the NUL that ends the variable is text.
    EXPECT_EQ(read(out), QByteArray(value).replace("\xFF", "\xEF\xBF\xBD") + QByteArray(1, '\0') + "\r\n");
}

// A result named after its source is a regular file: a pipe or a device standing at
// its name (put there by someone to receive the text, or to have it written over a
// disk) is refused and left as it is, at once, and the next FILE still runs. Only a
// stream named with -o gets the result in place.
TEST_F(Cli, NothingButAFileIsWrittenAtAResultsName)
{
    const QString source = write(QStringLiteral("secret.txt"), "abc");
    const QString other = write(QStringLiteral("other.txt"), "def");
    const QString pipe = resultFileName(source);
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    CliRun r = run({QStringLiteral("-q"), source, other});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(
        r.err,
        QStringLiteral("vellomar-cli: Cannot create file \"%1\". Not a regular file; it is left as it is\n").arg(pipe));
    EXPECT_FALSE(QFileInfo(pipe).isFile());
    EXPECT_EQ(read(resultFileName(other)), "def\r\n");

    QFile::remove(pipe);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), pipe));
    r = run({QStringLiteral("-q"), source});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QFileInfo(pipe).isSymLink());

    const QString unread = path(QStringLiteral("unread"));
    ASSERT_EQ(mkfifo(QFile::encodeName(unread).constData(), 0666), 0);
    r = run({QStringLiteral("-q"), QStringLiteral("-o"), unread, source});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              QStringLiteral("vellomar-cli: Cannot create file \"%1\". Nobody reads from the pipe\n").arg(unread));
    EXPECT_EQ(run({QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("/dev/null"), source}).exitCode, 0);
}

// Among many FILEs, one that is not a regular file is refused at once, where a named
// pipe would hold the batch for ever; -j is a ceiling, not a promise: a FILE that
// failed for want of a descriptor is done again once it runs alone. A read that fails
// once a file is open says so.
TEST_F(Cli, ABatchIsNeverHeldUpAndNeverFailsForWantOfDescriptors)
{
    const QString a = write(QStringLiteral("a.txt"), "abc");
    const QString b = write(QStringLiteral("b.txt"), "def");
    const QString fifo = path(QStringLiteral("fifo.txt"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    QProcess process;
    start(process, {QStringLiteral("-q"), a, fifo, b}, {});
    ASSERT_TRUE(process.waitForStarted());
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(10'000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
              QStringLiteral("vellomar-cli: Cannot open file \"%1\". Not a regular file\n").arg(fifo));
    EXPECT_EQ(read(resultFileName(a)), "abc\r\n");
    EXPECT_EQ(read(resultFileName(b)), "def\r\n");

    // The sanitizers' run-time needs descriptors of its own, and fails without them.
    QStringList files;
    for (int i = 0; i < 120 && !SanitizerOwnsMemory; ++i)
        files << write(QStringLiteral("many%1.txt").arg(i), QByteArray(20'000, 'x'));
    const CliRun r = files.isEmpty()
        ? CliRun{0, {}, {}}
        : run(QStringList{QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("100")} + files, {},
              Child::preparedBy([] {
                  const rlimit few{24, 24};
                  ::setrlimit(RLIMIT_NOFILE, &few);
              }));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const QString &file : std::as_const(files))
        EXPECT_EQ(QFileInfo(resultFileName(file)).size(), 24'000) << file.toStdString();

    const CliRun unreadable = run({QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("/proc/self/mem")});
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_EQ(unreadable.err,
              QStringLiteral("vellomar-cli: Cannot read file \"/proc/self/mem\". Input/output error\n"));
}

// A new result takes its source's permission bits less the umask, as cp makes a copy:
// the result of a private file is private. An earlier result keeps its own bits only
// where it is the one name of its file; a second link (planted, or made by the user)
// is replaced by a new file, and the file it shared is left as it was.
TEST_F(Cli, ResultsAreNeverReadableByMoreThanTheirSource)
{
    const auto modeOf = [](const QString &file) {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 07777 : 07777u;
    };
    const QString diary = write(QStringLiteral("diary.txt"), "abc");
    const QString notes = write(QStringLiteral("notes.txt"), "abc");
    ASSERT_EQ(::chmod(QFile::encodeName(diary).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(notes).constData(), 0664), 0);
    const auto runWithUmask = [&](mode_t mask, const QStringList &args) {
        return run(args, {}, Child::preparedBy([mask] { ::umask(mask); }));
    };
    ASSERT_EQ(runWithUmask(022, {QStringLiteral("-q"), diary, notes}).exitCode, 0);
    EXPECT_EQ(modeOf(resultFileName(diary)), 0600u);
    EXPECT_EQ(modeOf(resultFileName(notes)), 0644u);

    // An earlier result of one link keeps its bits.
    ASSERT_EQ(::chmod(QFile::encodeName(resultFileName(notes)).constData(), 0640), 0);
    ASSERT_EQ(runWithUmask(022, {QStringLiteral("-q"), notes}).exitCode, 0);
    EXPECT_EQ(modeOf(resultFileName(notes)), 0640u);

    // A second link at the result's name: a file open to all, linked there.
    const QString shared = write(QStringLiteral("shared.txt"), "theirs");
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0666), 0);
    QFile::remove(resultFileName(diary));
    ASSERT_EQ(::link(QFile::encodeName(shared).constData(), QFile::encodeName(resultFileName(diary)).constData()), 0);
    ASSERT_EQ(runWithUmask(022, {QStringLiteral("-q"), diary}).exitCode, 0);
    EXPECT_EQ(modeOf(resultFileName(diary)), 0600u);
    EXPECT_EQ(read(resultFileName(diary)), "abc\r\n");
    EXPECT_EQ(read(shared), "theirs");
    EXPECT_EQ(modeOf(shared), 0666u);

    // Standard input, which has no bits to give, gets 0666 less the umask.
    ASSERT_EQ(
        runWithUmask(
            027, {QStringLiteral("-q"), QStringLiteral("-o"), path(QStringLiteral("typed.txt")), QStringLiteral("-")})
            .exitCode,
        0);
    EXPECT_EQ(modeOf(path(QStringLiteral("typed.txt"))), 0640u);
}

// A link to one of the program's own descriptors, however spelt and through however
// many links, is judged by what it names, never by the text the kernel shows for it,
// which names the file behind the descriptor (the source itself) or a copy with no name.
TEST_F(Cli, LinksToTheProgramsOwnDescriptorsAreJudgedByWhatTheyName)
{
    const QString source = write(QStringLiteral("a.txt"), "abc");
    const QString result = resultFileName(source);
    for (const QString &target : {QStringLiteral("/dev/fd/3"), QStringLiteral("/dev/fd/4"),
                                  QStringLiteral("/proc/self/fd/3"), QStringLiteral("/proc/thread-self/fd/3"),
                                  QStringLiteral("/proc/self/../self/fd/3"), path(QStringLiteral("hop"))}) {
        QFile::remove(path(QStringLiteral("hop")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/fd/3"), path(QStringLiteral("hop"))));
        QFile::remove(result);
        ASSERT_TRUE(QFile::link(target, result));
        const CliRun r = run({source});
        EXPECT_EQ(r.exitCode, 1) << target.toStdString();
        EXPECT_EQ(r.err,
                  QStringLiteral("vellomar-cli: Cannot create file \"%1\". Not a regular file; it is left as "
                                 "it is\n")
                      .arg(result))
            << target.toStdString();
        EXPECT_EQ(read(source), "abc") << target.toStdString();
    }

    // Named with -o: one it was given is written in place, as its literal name would
    // be; one it opened itself (the copy of standard input) is refused.
    const QString temporary = path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    qputenv("TMPDIR", QFile::encodeName(temporary));
    const QString toOwn = path(QStringLiteral("own"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/fd/4"), toOwn));
    CliRun r = run({QStringLiteral("-o"), toOwn, QStringLiteral("-")}, "xyz");
    qunsetenv("TMPDIR");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("vellomar-cli: Cannot create file \"%1\". Bad file descriptor\n").arg(toOwn));
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(QStringLiteral("/tmp")).entryList({QStringLiteral("#*")}, QDir::Files), QStringList());
    const QString toOutput = path(QStringLiteral("out"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/fd/1"), toOutput));
    r = run({QStringLiteral("-q"), QStringLiteral("-o"), toOutput, source});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "abc\r\n");
}

// Many FILEs are done at once (-j, by default as many as there are processors), yet
// the reports and the messages come in the order of the FILEs, and the status is the
// same, whatever the number of threads.
TEST_F(Cli, ManyFilesAtOnceReportInTheirOrder)
{
    QStringList files;
    for (int i = 0; i < 40; ++i) {
        if (i == 7)
            files << path(QStringLiteral("missing.txt"));
        else if (i == 23)
            files << write(QStringLiteral("bad.txt"), "\xEF\xBB\xBF\xC3\x28");
        else
            files << write(QStringLiteral("f%1.txt").arg(i), QByteArray(qsizetype(100 + 1000 * i), char('a' + i % 26)));
    }
    const CliRun one = run(QStringList{QStringLiteral("-j"), QStringLiteral("1")} + files);
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_EQ(one.out.count('\n'), 38);
    EXPECT_EQ(one.err.count(u'\n'), 2);
    for (const QStringList &jobs : {QStringList{QStringLiteral("-j"), QStringLiteral("4")}, QStringList()}) {
        for (const QString &file : files)
            QFile::remove(resultFileName(file));
        const CliRun many = run(jobs + files);
        EXPECT_EQ(many.exitCode, one.exitCode);
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, one.err);
        EXPECT_EQ(read(resultFileName(files[39])).size(), 39100 + 2 * 3910);
    }
    EXPECT_EQ(run({QStringLiteral("-j"), QStringLiteral("0"), files[0]}).exitCode, 2);
    // A ceiling past what an int holds is as many as there could be.
    EXPECT_EQ(run({QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("2147483648"), files[0]}).exitCode, 0);
}

// The README's recipe for many machines with GNU parallel, on this one alone (`-S :`
// for the list of machines): every FILE gets its result, names with spaces too.
TEST_F(Cli, ManyMachinesRecipe)
{
    if (QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("rsync")).isEmpty())
        GTEST_SKIP() << "GNU parallel and rsync are not installed";
    QStringList files;
    for (int i = 0; i < 6; ++i)
        files << write(QStringLiteral("text %1.txt").arg(i), "一二三四五六七八\n");
    for (const QString &odd : {QStringLiteral("it's.txt"), QStringLiteral("d$x.txt"), QStringLiteral("-dash.txt"),
                               QStringLiteral("a \"quoted\" name.txt")})
        files << write(odd, "一二三四五六七八\n");
    const QByteArray gbk = QFile::encodeName(dir.path()) + "/gbk\xD6\xD0.txt";
    ASSERT_TRUE(writeNativeFile(gbk, "一二三四五六七八\n"));
    write(QStringLiteral("old.txt处理后.txt"), "an earlier result, left alone");
    const QString remote = path(QStringLiteral("remote"));
    ASSERT_TRUE(QDir().mkpath(remote));
    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STAND_IN_REMOTE_HOME"), remote);
    environment.insert(QStringLiteral("PATH"),
                       QFileInfo(QStringLiteral(VELLOMAR_CLI)).path() + u':'
                           + environment.value(QStringLiteral("PATH")));
    shell.setProcessEnvironment(environment);
    // The README's command, with a stand-in for ssh that takes a host for this machine.
    shell.start(QStringLiteral("/bin/bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("find . -path ./remote -prune -o -type f -name '*.txt' ! -name '*处理后.txt' -print0 |"
                                " RSYNC_OLD_ARGS=1 parallel --will-cite -0 --ssh \"$0\" -S 2/host1,: --trc {}处理后.txt"
                                " vellomar-cli -q -j 1 -w 4 {}"),
                 QStringLiteral(VELLOMAR_SOURCE_DIR "/tests/cli/stand-in-ssh.sh")});
    ASSERT_TRUE(shell.waitForFinished(60'000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().constData();
    for (const QString &file : files)
        EXPECT_EQ(read(resultFileName(file)), "一二三四\r\n五六七八\r\n") << file.toStdString();
    EXPECT_EQ(readNativeFile(gbk + "处理后.txt"), "一二三四\r\n五六七八\r\n");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("old.txt处理后.txt处理后.txt"))));
    // Cleaned up on the remote side.
    EXPECT_EQ(QDir(remote).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A reader of standard output that leaves (`| head -1`) ends no batch: every FILE
// is still done, the report stops with a message, and the status says so. A result
// sent there fails that FILE only.
TEST_F(Cli, AReaderThatLeavesEndsNoBatch)
{
    const Child readerGone = Child::preparedBy([] {
        int ends[2];
        if (::pipe(ends) != 0 || ::close(ends[0]) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0)
            _exit(98);
    });
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files << write(QStringLiteral("f%1.txt").arg(i), "一二三四五六七八");
    CliRun r = run(QStringList{QStringLiteral("-w"), QStringLiteral("4")} + files, {}, readerGone);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("vellomar-cli: Cannot write to standard output. Broken pipe\n"));
    for (const QString &file : files)
        EXPECT_EQ(read(resultFileName(file)), "一二三四\r\n五六七八\r\n");

    r = run({QStringLiteral("-e"), QStringLiteral("utf-8"), QStringLiteral("-o"), QStringLiteral("-"), files[0]}, {},
            readerGone);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("vellomar-cli: Cannot write to standard output. Broken pipe")))
        << r.err.toStdString();
}

// A result sent to standard output under another name sends the report to standard
// error, as "-o -" does; a source that is the very file standard output writes to
// is refused, as cat refuses it, since the result would be read again without end.
TEST_F(Cli, StandardOutputUnderAnyName)
{
    const QString source = write(QStringLiteral("a.txt"), "abcd");
    const QString out = path(QStringLiteral("out.txt"));
    for (const QString &name : {QStringLiteral("/dev/stdout"), QStringLiteral("/dev/fd/1"), out}) {
        QFile::remove(out);
        const CliRun r = run({QStringLiteral("-w"), QStringLiteral("2"), QStringLiteral("-o"), name, source}, {},
                             Child::appendingTo(out));
        EXPECT_EQ(r.exitCode, 0) << name.toStdString();
        EXPECT_EQ(read(out), "ab\r\ncd\r\n") << name.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("1 records, 2 lines"))) << r.err.toStdString();
    }

    const QString refused = QStringLiteral("vellomar-cli: Cannot open file \"%1\". It is the file that standard "
                                           "output writes to, where the result goes\n");
    for (const QStringList &readAs : {QStringList(), QStringList{QStringLiteral("-e"), QStringLiteral("utf-8")}}) {
        CliRun r = run(readAs + QStringList{QStringLiteral("-o"), QStringLiteral("-"), source}, {},
                       Child::appendingTo(source));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, refused.arg(source));
        const QByteArray sourceBytes = QFile::encodeName(source);
        Child fromSource = Child::appendingTo(source);
        fromSource.prepare = [sourceBytes] {
            const int fd = ::open(sourceBytes.constData(), O_RDONLY);
            if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0)
                _exit(98);
        };
        r = run(readAs + QStringList{QStringLiteral("-")}, {}, fromSource);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err,
                  QStringLiteral("vellomar-cli: Cannot read standard input. It is the file that standard "
                                 "output writes to, where the result goes\n"));
        EXPECT_EQ(read(source), "abcd");
    }
}

// A relative name is never resolved from anywhere but the current folder: where
// that cannot be named (it was removed, or its path is longer than the system takes),
// a result named relative to it is refused rather than written from the root.
TEST_F(Cli, RelativeNamesNeedACurrentFolderThatCanBeNamed)
{
    write(QStringLiteral("s.txt"), "一二三四五\n");
    const QByteArray gone = QFile::encodeName(path(QStringLiteral("gone")));
    const Child removed = Child::preparedBy([gone] {
        if (::mkdir(gone.constData(), 0700) != 0 || ::chdir(gone.constData()) != 0 || ::rmdir(gone.constData()) != 0)
            _exit(98);
    });
    // Folders 100 bytes long, 45 deep: past the 4,096 bytes a path may have.
    const QByteArray deep = QFile::encodeName(path(QStringLiteral("deep")));
    const Child tooDeep = Child::preparedBy([deep] {
        const std::string part(100, 'd');
        if (::mkdir(deep.constData(), 0700) != 0 || ::chdir(deep.constData()) != 0)
            _exit(98);
        for (int i = 0; i < 45; ++i)
            if (::mkdir(part.c_str(), 0700) != 0 || ::chdir(part.c_str()) != 0)
                _exit(98);
        const int fd = ::open("s.txt", O_WRONLY | O_CREAT, 0600);
        if (fd < 0 || ::write(fd, "abc", 3) != 3 || ::close(fd) != 0)
            _exit(98);
    });
    const QString nowhere = QStringLiteral("vellomar-test-%1.txt").arg(QCoreApplication::applicationPid());
    const struct
    {
        QStringList args;
        Child child;
        const char *reason;
    } cases[] = {
        {{QStringLiteral("../s.txt")}, removed, "No such file or directory"},
        {{QStringLiteral("-o"), nowhere, path(QStringLiteral("s.txt"))}, removed, "No such file or directory"},
        {{QStringLiteral("s.txt")}, tooDeep, "File name too long"},
    };
    for (const auto &c : cases) {
        const CliRun r = run(c.args, {}, c.child);
        EXPECT_EQ(r.exitCode, 1) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("The current folder cannot be named: ") + QLatin1String(c.reason)))
            << r.err.toStdString();
    }
    for (const QString &elsewhere :
         {QStringLiteral("/s.txt") + test::ResultFileSuffix, QStringLiteral("/") + nowhere}) {
        EXPECT_FALSE(QFile::exists(elsewhere)) << elsewhere.toStdString();
        QFile::remove(elsewhere);
    }
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), path(QStringLiteral("deep"))});
}

// A result whose whole path comes within a few bytes of the system's limit on paths
// (4,095 bytes) is written, with a file made without a name and with a temporary
// name alike: the temporary file is made beside it by a short name.
TEST_F(Cli, AResultPathNearTheLimitOnPaths)
{
    QString folder = dir.path();
    while (folder.size() < 3900)
        folder += u'/' + QString(200, u'f');
    ASSERT_TRUE(QDir().mkpath(folder));
    const qsizetype suffixBytes = QFile::encodeName(test::ResultFileSuffix).size();
    const QString source = writeFile(folder + u'/' + QString(4090 - folder.size() - 1 - suffixBytes, u's'), "abcd");
    ASSERT_EQ(QFile::encodeName(resultFileName(source)).size(), 4090);
    const Child procHidden = Child::preparedBy([] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            _exit(98);
    });
    for (const Child &child : {Child(), procHidden}) {
        // Hiding /proc, where files without a name get theirs, needs root, and a
        // sanitizer's runtime cannot work without it.
        if (child.prepare && (geteuid() != 0 || SanitizerOwnsMemory))
            continue;
        QFile::remove(resultFileName(source));
        const CliRun r = run({QStringLiteral("-q"), QStringLiteral("-w"), QStringLiteral("2"), source}, {}, child);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(read(resultFileName(source)), "ab\r\ncd\r\n");
    }
}

// Makes the system refuse files without a name, as a file system without them (a
// FUSE mount) does: an open with O_TMPFILE fails with EOPNOTSUPP.
bool refuseUnnamedFiles()
{
    constexpr unsigned Unnamed = 020000000; // O_TMPFILE without O_DIRECTORY
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t)),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, Unnamed, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

// Standard output's close is where some file systems (NFS, FUSE) report a write that
// failed: it is checked as a named result's is.
TEST_F(Cli, AFailedCloseOfStandardOutputIsAFailure)
{
    const auto failingClose = [] {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, STDOUT_FILENO, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
            || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0)
            _exit(98);
    };
    const QString source = write(QStringLiteral("a.txt"), "abc");
    for (const QStringList &args :
         {QStringList{QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("-"), source}, QStringList{source}}) {
        const CliRun r = run(args, {}, Child::preparedBy(failingClose));
        EXPECT_EQ(r.exitCode, 1) << args.join(u' ').toStdString();
        EXPECT_EQ(r.err, QStringLiteral("vellomar-cli: Cannot write to standard output. Input/output error\n"));
    }
}

// Names reach a terminal as messages show them: a control character in a report line
// could act on it. To a pipe they stay the names' own bytes.
TEST_F(Cli, NamesReachATerminalEscaped)
{
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        GTEST_SKIP() << "script (util-linux) gives the terminal";
    const QString hostile = write(QString::fromUtf8("a\x1B]0;title\x07\xC2\x9B"
                                                    "2Jb.txt"),
                                  "abc");
    const QString report = QStringLiteral("%1: 1 records, 1 lines -> %2\n").arg(hostile, resultFileName(hostile));
    EXPECT_EQ(QString::fromUtf8(run({hostile}).out), report);
    QProcess terminal;
    terminal.setWorkingDirectory(dir.path());
    terminal.setProgram(QStringLiteral("script"));
    terminal.setArguments(
        {QStringLiteral("-qec"), QStringLiteral("\"$VELLOMAR\" \"$FILE\""), QStringLiteral("/dev/null")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELLOMAR"), QStringLiteral(VELLOMAR_CLI));
    environment.insert(QStringLiteral("FILE"), hostile);
    terminal.setProcessEnvironment(environment);
    terminal.start();
    ASSERT_TRUE(terminal.waitForFinished(20'000));
    const QByteArray shown = terminal.readAllStandardOutput();
    EXPECT_TRUE(shown.contains("a\\x1B]0;title\\x07\\x9B2Jb.txt: 1 records")) << shown.constData();
    EXPECT_FALSE(shown.contains('\x1B')) << shown.constData();
}

// Copies kept in the temporary folder (of standard input here) have no name there at
// any moment, even where the file system makes no unnamed files: whatever ends the
// program, none is left behind.
TEST_F(Cli, CopiesInTheTemporaryFolderHaveNoName)
{
    const QString temporary = path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    process.setProcessEnvironment(environment);
    start(process, {QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("-")}, Child::preparedBy([] {
              if (!refuseUnnamedFiles())
                  _exit(98);
          }));
    ASSERT_TRUE(process.waitForStarted());
    process.write(QByteArray(1 << 20, 'a'));
    process.waitForBytesWritten();
    for (int i = 0; i < 10; ++i) {
        process.waitForFinished(20);
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().constData();
        EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(10'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    EXPECT_EQ(process.readAllStandardOutput().size(), (1 << 20) + 2 * ((1 << 20) / 10 + 1));
}

// Where the file system cannot make a file without a name, the result is written
// under a hidden temporary name; a signal that ends the program removes it.
TEST_F(Cli, SignalsLeaveNoTemporaryFileBehind)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hide /proc, where files without a name get theirs";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        QProcess process;
        start(process,
              {QStringLiteral("-e"), QStringLiteral("utf-8"), QStringLiteral("-o"), path(QStringLiteral("out.txt")),
               QStringLiteral("-")},
              Child::preparedBy([] {
                  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                      || mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
                      _exit(98);
              }));
        ASSERT_TRUE(process.waitForStarted());
        const auto hiddenFiles
            = [&] { return QDir(dir.path()).entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot); };
        process.write(QByteArray(1 << 20, 'a'));
        for (int tries = 0; tries < 200 && hiddenFiles().isEmpty(); ++tries)
            process.waitForFinished(50);
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().constData();
        kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(10'000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << signal;
        EXPECT_EQ(hiddenFiles(), QStringList()) << signal;
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.txt"))));
    }
}

// A batch of large files ended by a signal at any moment, on several threads, leaves
// no temporary file behind, on a disk and on tmpfs; each result there is whole. Each
// link of a finished file into its folder is made slow, so that many signals come
// while one has a temporary name.
TEST_F(Cli, BatchesInterruptedAtAnyMomentLeaveNothing)
{
    QStringList folders{dir.path()};
    QTemporaryDir inMemory(QStringLiteral("/dev/shm/vellomar-test-XXXXXX"));
    if (inMemory.isValid())
        folders << inMemory.path();
    const QByteArray text = QString(2'000'000, QChar(0x4E2D)).toUtf8(); // 6 MB of 中
    const qint64 resultSize = 2'000'000 * 3 + 200'000 * 2;
    std::mt19937 random(7);
    const int endings[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (const QString &folder : std::as_const(folders)) {
        QStringList files;
        for (int i = 0; i < 6; ++i)
            files << writeFile(folder + QStringLiteral("/b%1.txt").arg(i), text);
        for (int trial = 0; trial < 50; ++trial) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELLOMAR_SLOW_LINKS));
            // Under the address sanitizer, whose library must otherwise come first.
            environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
            process.setProcessEnvironment(environment);
            start(process, QStringList{QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("3")} + files, {});
            ASSERT_TRUE(process.waitForStarted());
            QThread::usleep(std::uniform_int_distribution<unsigned long>(0, 150'000)(random));
            const int signal = endings[std::uniform_int_distribution<int>(0, 3)(random)];
            kill(pid_t(process.processId()), signal);
            ASSERT_TRUE(process.waitForFinished(20'000));
            const QStringList hidden = QDir(folder)
                                           .entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot)
                                           .filter(QRegularExpression(QStringLiteral("^\\.")));
            ASSERT_EQ(hidden, QStringList())
                << "trial " << trial << ", signal " << signal << " in " << folder.toStdString();
            for (const QString &file : std::as_const(files)) {
                const QFileInfo result(resultFileName(file));
                if (result.exists()) {
                    EXPECT_EQ(result.size(), resultSize) << result.filePath().toStdString();
                }
            }
        }
    }
}

} // namespace
