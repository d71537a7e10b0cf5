#include "core/pipeline/Cut.h"
#include "core/pipeline/Files.h"
#include "core/write/FileErrors.h"
#include "core/write/ResultWriter.h"
#include "support/MemoryOutput.h"
#include "support/QtFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace vellomar;
using namespace vellomar::test;

namespace {

// Writes `lines` as a result, each followed by CR LF.
void writeLines(const QString &path, const QStringList &lines)
{
    ResultWriter writer(native(path));
    for (const QString &line : lines) {
        const QByteArray bytes = line.toUtf8();
        writer.write(bytes.constData(), bytes.size());
        writer.write("\r\n", 2);
    }
    writer.commit();
}

class ResultFile : public testing::Test
{
protected:
    TemporaryDir dir;
    QString target = dir.filePath(QStringLiteral("a.txt处理后.txt"));
};

TEST_F(ResultFile, NameFollowsTheFullSourcePath)
{
    EXPECT_EQ(resultFileName(QStringLiteral("/texts/a.txt")), QString::fromUtf16(u"/texts/a.txt处理后.txt"));
    EXPECT_EQ(resultFileName(QString()), QString::fromUtf16(u"处理后.txt"));
}

TEST_F(ResultFile, HoldsEveryLineWithCrLfInUtf8WithoutMark)
{
    struct Case
    {
        QStringList lines;
        QByteArray bytes;
    } cases[] = {
        {{QStringLiteral("ab"), QStringLiteral("cd")}, QByteArray("ab\r\ncd\r\n")},
        {{}, QByteArray()},
        {{QString()}, QByteArray("\r\n")},
        {{QString::fromUtf16(u"中文😀")}, QByteArray("\xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80\r\n")},
        {{QString::fromUtf16(u"a\0b", 3)}, QByteArray("a\0b\r\n", 5)},
    };
    for (const Case &c : cases) {
        writeLines(target, c.lines);
        EXPECT_EQ(readFile(target), c.bytes);
    }
}

TEST_F(ResultFile, WritesALineLargerThanItsBufferWhole)
{
    QString line;
    for (int i = 0; i < 700'001; ++i)
        line += QString::fromUtf16(i % 2 ? u"😀" : u"中");
    writeLines(target, {line});
    EXPECT_EQ(readFile(target), line.toUtf8() + "\r\n");
}

TEST_F(ResultFile, UnfinishedWriteLeavesTheEarlierResult)
{
    writeLines(target, {QStringLiteral("old")});
    {
        ResultWriter writer(native(target));
        writer.write("new", 3);
        writer.write("\r\n", 2);
        // destroyed without commit(), as when an error ends a run
    }
    EXPECT_EQ(readFile(target), QByteArray("old\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ResultFile, ReplacesTheFileBehindALinkAndKeepsItsPermissions)
{
    for (const ResultWriter::Sync sync : {ResultWriter::Sync::ToDisk, ResultWriter::Sync::LeftToSystem}) {
        writeLines(target, {QStringLiteral("old")});
        const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QFile::setPermissions(target, permissions);
        const QString link = dir.filePath(QStringLiteral("link.txt"));
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(target, link));

        ResultWriter writer(native(link), sync);
        writer.write("new", 3);
        EXPECT_EQ(readFile(target), QByteArray("old\r\n")); // untouched until the commit
        writer.commit();

        EXPECT_EQ(readFile(target), QByteArray("new"));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // Qt's "user" bits are those of whoever asks, so they are left out.
        EXPECT_EQ(QFile::permissions(target) & ~QFileDevice::Permissions(0x0F00), permissions);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    }
}

// The earlier result's permission bits carry over whether the umask would keep them
// (0640) or take some away (0666, 0777 against the usual 022).
TEST_F(ResultFile, KeepsPermissionBitsTheUmaskWouldTakeAway)
{
    for (const mode_t mode : {mode_t(0640), mode_t(0666), mode_t(0777)}) {
        writeLines(target, {QStringLiteral("old")});
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
        ResultWriter writer(native(target), ResultWriter::Sync::LeftToSystem);
        writer.write("new", 3);
        writer.commit();
        struct stat info
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(readFile(target), QByteArray("new"));
    }
}

// Cases that need another user's files, made here as root.
class ResultFileAsRoot : public ResultFile
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to make another user's files";
    }
    static constexpr uid_t Nobody = 65534;
};

// In a sticky folder that everyone may write to (as /tmp), a link that someone else
// planted is not followed: the result would replace the file of their choosing.
TEST_F(ResultFileAsRoot, FollowsALinkOnlyWhereTheKernelWould)
{
    const QString shared = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shared")));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString victim = writeFile(dir.filePath(QStringLiteral("victim.txt")), "keep");
    const struct
    {
        const char *name;
        uid_t owner;
        bool followed;
    } cases[] = {{"planted", Nobody, false}, {"own", 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(victim, "keep");
        const QString link = shared + u'/' + QLatin1String(c.name);
        ASSERT_TRUE(QFile::link(victim, link));
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), c.owner, c.owner), 0);
        try {
            writeLines(link, {QStringLiteral("new")});
            EXPECT_TRUE(c.followed);
            EXPECT_EQ(readFile(victim), QByteArray("new\r\n"));
        } catch (const Error &e) {
            EXPECT_FALSE(c.followed);
            EXPECT_TRUE(messageOf(e).startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(link)));
            EXPECT_EQ(readFile(victim), QByteArray("keep"));
        }
    }
}

// In the same folder, a file that someone else planted at the result's name is left
// alone: replacing it would keep its owner, who would then read the result.
TEST_F(ResultFileAsRoot, ReplacesAFileOnlyWhereTheKernelWouldWriteIt)
{
    const QString shared = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shared")));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const struct
    {
        const char *name;
        uid_t owner;
        bool replaced;
    } cases[] = {{"planted", Nobody, false}, {"own", 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(shared + u'/' + QLatin1String(c.name), "theirs");
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), c.owner, c.owner), 0);
        try {
            writeLines(file, {QStringLiteral("private")});
            EXPECT_TRUE(c.replaced);
            EXPECT_EQ(readFile(file), QByteArray("private\r\n"));
        } catch (const Error &e) {
            EXPECT_FALSE(c.replaced);
            EXPECT_EQ(messageOf(e),
                      QStringLiteral("Cannot create file \"%1\". A file of another user in a shared "
                                     "folder is left as it is")
                          .arg(file));
            EXPECT_EQ(readFile(file), QByteArray("theirs"));
        }
    }
}

// Root re-making another user's result leaves it theirs.
TEST_F(ResultFileAsRoot, CarriesOwnerAndPermissionBitsButNeverSpecialOnes)
{
    writeLines(target, {QStringLiteral("old")});
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), Nobody, Nobody), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 06777), 0);
    writeLines(target, {QStringLiteral("new")});
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0777u);
    EXPECT_EQ(info.st_uid, Nobody);
    EXPECT_EQ(info.st_gid, Nobody);
}

// The rule on links comes first, for a stream named as the result too: a link that
// another user planted in a shared folder is not followed to a device.
TEST_F(ResultFileAsRoot, APlantedLinkToADeviceIsNotFollowed)
{
    const QString shared = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shared")));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString link = shared + QStringLiteral("/planted");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), link));
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), Nobody, Nobody), 0);
    for (const auto kind : {ResultWriter::Target::RegularFile, ResultWriter::Target::FileOrStream}) {
        try {
            ResultWriter writer(native(link), ResultWriter::Sync::ToDisk, ResultWriter::Delivery::WhenWhole, kind);
            ADD_FAILURE() << "followed";
        } catch (const Error &e) {
            EXPECT_TRUE(messageOf(e).endsWith(QStringLiteral("not followed"))) << e.message();
        }
    }
}

TEST_F(ResultFileAsRoot, AReadOnlyEarlierResultStaysEvenForRoot)
{
    writeLines(target, {QStringLiteral("old")});
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
    try {
        writeLines(target, {QStringLiteral("new")});
        ADD_FAILURE() << "replaced";
    } catch (const Error &e) {
        EXPECT_TRUE(messageOf(e).endsWith(QStringLiteral("Permission denied")));
    }
    EXPECT_EQ(readFile(target), QByteArray("old\r\n"));
}

// A pipe or a device cannot be replaced: it gets the result in place, and only once
// the result is whole, since what was sent cannot be taken back.
TEST_F(ResultFile, WritesIntoAPipeOnlyOnCommit)
{
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QByteArray received;
    std::thread reader([&] {
        QFile in(pipe);
        if (in.open(QIODevice::ReadOnly))
            received = in.readAll();
    });
    {
        ResultWriter writer(native(pipe), ResultWriter::Sync::ToDisk, ResultWriter::Delivery::WhenWhole,
                            ResultWriter::Target::FileOrStream);
        writer.write("dropped", 7);
        writer.discard();
        writer.write("kept\r\n", 6);
        writer.commit();
    }
    reader.join();
    EXPECT_EQ(received, QByteArray("kept\r\n"));
    EXPECT_FALSE(QFileInfo(pipe).isFile());
}

// Where a result file belongs, whatever else stands is refused and left as it is: a
// pipe (someone may read it to receive the text, or nobody, and the writer would
// wait forever), a device, or a link to one. Named as a stream, a pipe that nobody
// reads is refused at once.
TEST_F(ResultFile, AResultFileIsNeverWrittenIntoAPipeOrADevice)
{
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), link));
    for (const QString &path : {pipe, link, QStringLiteral("/dev/null")}) {
        try {
            ResultWriter writer(native(path));
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const Error &e) {
            EXPECT_EQ(messageOf(e),
                      QStringLiteral("Cannot create file \"%1\". Not a regular file; it is left as it is").arg(path));
        }
    }
    EXPECT_FALSE(QFileInfo(pipe).isFile());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    try {
        ResultWriter writer(native(pipe), ResultWriter::Sync::ToDisk, ResultWriter::Delivery::WhenWhole,
                            ResultWriter::Target::FileOrStream);
        ADD_FAILURE() << "opened a pipe nobody reads";
    } catch (const Error &e) {
        EXPECT_TRUE(messageOf(e).endsWith(QStringLiteral("Nobody reads from the pipe"))) << e.message();
    }
}

TEST_F(ResultFile, DiscardDropsWhatWasWritten)
{
    ResultWriter writer(native(target));
    writer.write("dropped", 7);
    writer.write("\r\n", 2);
    writer.discard();
    writer.write("kept", 4);
    writer.commit();
    EXPECT_EQ(readFile(target), QByteArray("kept"));
}

// A result written in full waits beside the earlier one until its commit, which the
// window makes its last step: a writer dropped before it leaves the earlier result
// and nothing else.
TEST_F(ResultFile, AFinishedResultWaitsForItsCommit)
{
    writeLines(target, {QStringLiteral("old")});
    const QByteArray text = QByteArray(9 << 20, 'a') + "\r\n";
    for (const bool commit : {false, true}) {
        ResultWriter writer(native(target));
        writer.write(text.data(), text.size());
        writer.finishWriting();
        EXPECT_EQ(readFile(target), QByteArray("old\r\n"));
        if (commit)
            writer.commit();
    }
    EXPECT_EQ(readFile(target), text);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The temporary file beside a result is named after it: a result name near the
// system's limit of 255 bytes still gets one that fits.
TEST_F(ResultFile, WritesAResultWhoseNameIsAsLongAsTheSystemAllows)
{
    for (const QString &stem : {QString(240, u'a'), QString(80, QChar(0x4E2D))}) { // 240 bytes each
        const QString path = resultFileName(dir.filePath(stem));                   // and 13 bytes more
        ASSERT_EQ(QFile::encodeName(QFileInfo(path).fileName()).size(), 253);
        writeLines(path, {QStringLiteral("x")});
        EXPECT_EQ(readFile(path), QByteArray("x\r\n"));
        writeLines(path, {QStringLiteral("y")});
        EXPECT_EQ(readFile(path), QByteArray("y\r\n"));
    }
}

TEST_F(ResultFile, CannotCreateNamesTheFullPathAndReason)
{
    QDir::setCurrent(dir.path());
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const struct
    {
        QString path;
        QString reason;
    } cases[] = {
        {QStringLiteral("nofolder/x.txt"), QStringLiteral("No such file or directory")},
        {QStringLiteral("folder"), QStringLiteral("Is a directory")},
    };
    for (const auto &c : cases) {
        try {
            writeLines(c.path, {});
            ADD_FAILURE() << "created " << c.path.toStdString();
        } catch (const Error &e) {
            EXPECT_EQ(messageOf(e),
                      QStringLiteral("Cannot create file \"%1\". %2").arg(dir.filePath(c.path), c.reason));
        }
    }
}

// The window's text job: the result file in the job's form and the shown text in
// UTF-8 with CR LF, block by block; the file changes only on commit, and one that
// cannot be written stops nothing.
TEST_F(ResultFile, ATextJobShowsWhatItCutsAndPutsTheFileInPlaceOnCommit)
{
    const std::string text = "一二三四五\r\n六七八九十一";
    const std::string_view parts[] = {std::string_view(text).substr(0, 4), std::string_view(text).substr(4)};
    CutJob job;
    job.width = 4;
    job.form.encoding = ResultEncoding::Utf16LE;
    CutJob shownJob = job;
    shownJob.form = {};
    writeFile(target, "earlier");

    MemorySink shown(7); // blocks that split characters
    TextJobDone done = cutTextToFile({parts, job, LoneLf::EndsALine, TextEncoding::Utf8, "", native(target)}, shown);
    EXPECT_EQ(done.summary.pieces, 3);
    EXPECT_EQ(shown.bytes, cutText(parts, shownJob).bytes);
    EXPECT_GT(shown.blocks, 1);
    EXPECT_EQ(readFile(target), "earlier");
    done.result.commit();
    EXPECT_EQ(done.result.writeError(), std::nullopt);
    EXPECT_EQ(readFile(target), QByteArray::fromStdString(cutText(parts, job).bytes));

    const QString unwritable = dir.filePath(QStringLiteral("missing/a.txt处理后.txt"));
    MemorySink alsoShown;
    TextJobDone failed
        = cutTextToFile({parts, job, LoneLf::EndsALine, TextEncoding::Utf8, "", native(unwritable)}, alsoShown);
    EXPECT_EQ(alsoShown.bytes, shown.bytes);
    failed.result.commit();
    ASSERT_TRUE(failed.result.writeError());
    EXPECT_TRUE(failed.result.writeError()->find(native(unwritable)) != std::string::npos)
        << *failed.result.writeError();
    EXPECT_FALSE(QFile::exists(unwritable));

    // A blank text: nothing shown and an empty file.
    const std::string_view blank[] = {" \r\n\t"};
    MemorySink none;
    TextJobDone empty = cutTextToFile({blank, job, LoneLf::EndsALine, TextEncoding::Utf8, "", native(target)}, none);
    empty.result.commit();
    EXPECT_EQ(none.bytes, "");
    EXPECT_EQ(readFile(target), QByteArray());
}

} // namespace
