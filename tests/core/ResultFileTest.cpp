/*
 * Checks the file a run leaves on disk: its name, its exact bytes, and what is there after a write
 * that fails, is discarded or is never committed. WriteResultFile() writes a list of lines in one
 * call, while ResultWriter takes text and line ends step by step and puts the result in place on
 * commit(). Each test has a temporary folder of its own.
 */
#include "Error.h"
#include "ResultFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vellomar;

namespace {

class ResultFile : public testing::Test
{
protected:
    QTemporaryDir dir;
    // Built from `dir`, so it has to be declared after it.
    QString target = dir.filePath(QStringLiteral("a.txt处理后.txt"));
};

TEST_F(ResultFile, NameFollowsTheFullSourcePath)
{
    EXPECT_EQ(ResultFileName(QStringLiteral("/texts/a.txt")), QString::fromUtf16(u"/texts/a.txt处理后.txt"));
    EXPECT_EQ(ResultFileName(QString()), QString::fromUtf16(u"处理后.txt"));
}

TEST_F(ResultFile, HoldsEveryLineWithCrLfInUtf8WithoutMark)
{
    // A lone surrogate becomes U+FFFD (EF BF BD), and two halves are not joined across a line end.
    // The last case gives its lengths, since its text holds a zero.
    struct Case
    {
        TextLines lines;
        QByteArray bytes;
    } cases[] = {
        {{QStringLiteral("ab"), QStringLiteral("cd")}, QByteArray("ab\r\ncd\r\n")},
        {{}, QByteArray()},
        {{QString()}, QByteArray("\r\n")},
        {{QString::fromUtf16(u"中文😀")}, QByteArray("\xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80\r\n")},
        {{QString::fromUtf16(u"a\xD800"), QString::fromUtf16(u"\xDC00" u"b")},
         QByteArray("a\xEF\xBF\xBD\r\n\xEF\xBF\xBD" "b\r\n")},
        {{QString::fromUtf16(u"a\0b", 3)}, QByteArray("a\0b\r\n", 5)},
    };
    for (const Case &c : cases) {
        WriteResultFile(target, c.lines);
        EXPECT_EQ(readFile(target), c.bytes);
    }
}

TEST_F(ResultFile, WritesALineLargerThanItsBufferWhole)
{
    // 350,001 characters of three bytes and 350,000 of four make 2,450,003 bytes in one line.
    QString line;
    for (int i = 0; i < 700'001; ++i)
        line += QString::fromUtf16(i % 2 ? u"😀" : u"中");
    WriteResultFile(target, {line});
    EXPECT_EQ(readFile(target), line.toUtf8() + "\r\n");
}

TEST_F(ResultFile, UnfinishedWriteLeavesTheEarlierResult)
{
    WriteResultFile(target, {QStringLiteral("old")});
    {
        ResultWriter writer(target);
        writer.write(QStringLiteral("new"));
        writer.endLine();
        // destroyed without commit(), as when an error ends a run
    }
    EXPECT_EQ(readFile(target), QByteArray("old\r\n"));
    // The abandoned writer must not leave a second file behind either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(ResultFile, DiscardDropsWhatWasWritten)
{
    ResultWriter writer(target);
    writer.write(QStringLiteral("dropped"));
    writer.endLine();
    writer.discard();
    // The writer stays usable after discard(). No endLine() follows, so the file has no CR LF.
    writer.write("kept", 4);
    writer.commit();
    EXPECT_EQ(readFile(target), QByteArray("kept"));
}

TEST_F(ResultFile, CannotCreateNamesTheFullPathAndReason)
{
    QDir::setCurrent(dir.path());
    try {
        WriteResultFile(QStringLiteral("nofolder/x.txt"), {});
        FAIL() << "created";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create file \"%1\". No such file or directory")
                                   .arg(dir.filePath(QStringLiteral("nofolder/x.txt"))));
    }
}

} // namespace
