#include "core/Resplit.h"
#include "core/ResultFile.h"
#include "core/SourceText.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vellomar;

namespace {

struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

class Cli : public testing::Test
{
protected:
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

    QString write(const QString &name, const QByteArray &bytes) const { return writeFile(path(name), bytes); }
    static QByteArray read(const QString &file) { return readFile(file); }

    // Runs the program; `unprivileged` drops root in the child, so that file
    // permissions apply as they would for a user.
    CliRun run(const QStringList &args, const QByteArray &input = {}, bool unprivileged = false) const
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        if (unprivileged && geteuid() == 0) {
            process.setChildProcessModifier([] {
                if (!dropRoot())
                    _exit(99);
            });
        }
        process.start(QStringLiteral(VELLOMAR_CLI), args);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120'000));
        return {process.exitCode(), process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
    }

    // What the window writes for the same file and width.
    QByteArray windowResult(const QString &source, int width) const
    {
        return resplitUtf8Text(readSourceText(source).utf8, width).utf8;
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
        {{source, QStringLiteral("-w")}, "Missing value after '-w'"},
        {{QStringLiteral("-w"), QStringLiteral("12 "), source}, "'12 ' is not a valid integer value"},
        {{}, "no FILE given"},
    };
    for (const auto &c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("vellomar-cli: ") + QString::fromUtf8(c.message)))
            << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(resultFileName(source)));
    EXPECT_EQ(run({QStringLiteral("--help")}).exitCode, 0);
    const CliRun version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vellomar-cli 1.0\n");
}

// Each failure gives its message, keeps an earlier result and lets the next FILE run.
TEST_F(Cli, FailuresKeepEarlierResultsAndGoOn)
{
    const QString good = write(QStringLiteral("good.txt"), "abc");
    const QString badUtf8 = write(QStringLiteral("bad-utf8.txt"), "\xEF\xBB\xBF\xC3\x28");
    const QString oddUtf16 = write(QStringLiteral("odd.txt"),
                                   "\xFF\xFE"
                                   "a");
    write(QString::fromUtf16(u"bad-utf8.txt处理后.txt"), "earlier");
    write(QString::fromUtf16(u"odd.txt处理后.txt"), "earlier");
    const QString encoding
        = QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");

    const CliRun r = run({QStringLiteral("missing.txt"), dir.path(), badUtf8, oddUtf16, good});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              QStringLiteral("vellomar-cli: Cannot open file \"%1\". No such file or directory\n"
                             "vellomar-cli: Cannot open file \"%2\". Is a directory\n"
                             "vellomar-cli: %3\nvellomar-cli: %3\n")
                  .arg(path(QStringLiteral("missing.txt")), dir.path(), encoding));
    EXPECT_EQ(read(resultFileName(badUtf8)), "earlier");
    EXPECT_EQ(read(resultFileName(oddUtf16)), "earlier");
    EXPECT_EQ(read(resultFileName(good)), "abc\r\n");

    for (const char *width : {"0", "-3"}) {
        const CliRun refused = run({QStringLiteral("-w"), QString::fromLatin1(width), good});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(read(resultFileName(good)), "abc\r\n");
    }
    EXPECT_TRUE(run({QStringLiteral("-w0"), good}).err.contains(QStringLiteral("Division by zero")));
    EXPECT_TRUE(run({QStringLiteral("-w-3"), good}).err.contains(QString::fromUtf16(u"分行字符数必须大于0")));
}

TEST_F(Cli, PermissionsAreReported)
{
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    const QString locked = write(QStringLiteral("locked.txt"), "abc");
    QFile::setPermissions(locked, QFileDevice::Permissions());
    const CliRun unreadable = run({locked}, {}, true);
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_EQ(unreadable.err, QStringLiteral("vellomar-cli: Cannot open file \"%1\". Permission denied\n").arg(locked));

    QDir(dir.path()).mkdir(QStringLiteral("ro"));
    const QString source = write(QStringLiteral("ro/a.txt"), "abc");
    write(QString::fromUtf16(u"ro/a.txt处理后.txt"), "earlier");
    QFile::setPermissions(path(QStringLiteral("ro")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                              | QFileDevice::ExeOther);
    const CliRun unwritable = run({source}, {}, true);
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
    const CliRun readOnly = run({kept}, {}, true);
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

} // namespace
