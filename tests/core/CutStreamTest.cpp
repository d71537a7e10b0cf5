/*
 * Cuts each source twice, chunk by chunk from a file and as one decoded text in memory, and
 * compares bytes and record counts with the reference model at several widths. Sources sized from
 * Chunk put a character, a CR LF, a blank prefix or the first proof of the encoding across or
 * beyond the end of the first chunk, where the streaming path has to carry state over. The last
 * test checks instead that a decoding error met after a good first chunk leaves no result file.
 */
#include "core/base/Messages.h"
#include "core/decode/SourceDecoder.h"
#include "core/write/ResultWriter.h"
#include "support/Door.h"
#include "support/ReferenceModel.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vellomar;
using namespace vellomar::test;

namespace {

constexpr qsizetype Chunk = detail::SourceChunkSize;

// Runs one source through the streaming path of vellomar-cli and through the
// window's path (the whole text read, then cut in memory); both must write what the
// reference model writes.
class AgainstTheModel : public testing::Test
{
protected:
    TemporaryDir dir;

    QString writeSource(const QByteArray &bytes)
    {
        return writeFile(dir.filePath(QStringLiteral("source.txt")), bytes);
    }

    // A failed open is only an EXPECT here, because ASSERT macros cannot be used in a function
    // that returns a value.
    QByteArray viaStream(const QByteArray &source, int width, CutSummary *summary = nullptr)
    {
        const QString path = writeSource(source);
        QFile in(path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QString out = dir.filePath(QStringLiteral("stream.txt"));
        ResultWriter writer(native(out));
        const CutSummary s = cutStream(in, path, width, writer);
        // Has to come before readFile(): without a commit there is no file under this name.
        writer.commit();
        if (summary)
            *summary = s;
        return readFile(out);
    }

    QByteArray viaWindow(const QByteArray &source, int width, qsizetype *records)
    {
        const LoadedBytes text = readSourceText(writeSource(source));
        *records = text.records;
        return cutUtf8Text(text.utf8, width).utf8;
    }

    void expectSame(const QByteArray &source, std::initializer_list<int> widths = {1, 3, 10})
    {
        const QStringList lines = reference::splitLines(reference::decode(source));
        for (int width : widths) {
            const QByteArray expected = reference::resultBytes(reference::cut(lines, width));
            CutSummary summary;
            EXPECT_TRUE(viaStream(source, width, &summary) == expected)
                << "stream, width " << width << ", source of " << source.size() << " bytes";
            EXPECT_EQ(summary.records, lines.size());
            // Source breaks are dropped by the cut, so each CR LF in the result ends one piece.
            EXPECT_EQ(summary.pieces, expected.count("\r\n"));
            qsizetype records = 0;
            EXPECT_TRUE(viaWindow(source, width, &records) == expected)
                << "window, width " << width << ", source of " << source.size() << " bytes";
            EXPECT_EQ(records, lines.size());
        }
    }
};

// One ASCII character is one byte in both UTF-8 and GB18030, so the size is also the offset of
// whatever is appended.
QByteArray filler(qsizetype size, char c = 'a')
{
    return QByteArray(size, c);
}

TEST_F(AgainstTheModel, SmallSourcesOfEveryEncoding)
{
    QStringEncoder gb18030("GB18030");
    QStringEncoder utf16le(QStringEncoder::Utf16LE, QStringConverter::Flag::WriteBom);
    const QString chinese = QString::fromUtf16(u"一二三四五六七\r\n八九十 😀\n\n");
    // The last two sources need explicit lengths for their zero bytes; the first of them has the
    // halves of a surrogate pair parted by a line feed.
    for (const QByteArray &source :
         {QByteArray(), QByteArray("  \r\n\t "), QByteArray("abc\r\ndef\rghi\n"),
          QByteArray("\xEF\xBB\xBF") + chinese.toUtf8(), chinese.toUtf8(), QByteArray(gb18030.encode(chinese)),
          QByteArray(utf16le.encode(chinese)), QByteArray("\xFF\xFE\x3D\xD8\n\0\x00\xDE", 8), QByteArray("a\0b", 3)})
        expectSame(source);
}

TEST_F(AgainstTheModel, ChunkBoundaryInsideAUtf8Sequence)
{
    // The first chunk ends after E4, the first of the three bytes of 中; in the next source it ends
    // after two of the four bytes of the emoji.
    expectSame(filler(Chunk - 1) + QString::fromUtf16(u"中文😀").toUtf8());
    expectSame(filler(Chunk - 2) + QString::fromUtf16(u"😀中").toUtf8());
}

TEST_F(AgainstTheModel, ChunkBoundaryBetweenCrAndLf)
{
    // Taking CR and LF for two breaks would add an empty record but no text, so only the record
    // count, 2 here, would show it.
    expectSame(filler(Chunk - 1) + "\r\nb\r\n");
}

TEST_F(AgainstTheModel, ChunkBoundaryInsideAUtf16Pair)
{
    // After the two-byte mark, the first chunk holds Chunk / 2 units; the pair's high
    // half is its last one.
    QByteArray source("\xFF\xFE");
    for (qsizetype i = 0; i < Chunk / 2 - 1; ++i)
        source += QByteArray("a\0", 2);
    // The literal is in two parts because b is a hex digit and would otherwise join the escape
    // \xDE.
    source += QByteArray("\x3D\xD8\x00\xDE"
                         "b\0",
                         6);
    expectSame(source, {1, 2, 3});
}

TEST_F(AgainstTheModel, ChunkBoundaryInsideGb18030Sequences)
{
    expectSame(filler(Chunk - 1) + "\xD6\xD0\xCE\xC4");
    expectSame(filler(Chunk - 2) + "\x81\x30\x81\x30\xD6\xD0");
}

// The filler and E4 B8 AD are valid UTF-8; only B0, which cannot start a character, rules that
// encoding out.
TEST_F(AgainstTheModel, ProofOfGb18030AfterTheFirstChunk)
{
    // Read as UTF-8 for a whole chunk, then started again as GB18030, in which all of
    // it decodes: E4B8, ADB0, A1A1.
    expectSame(filler(Chunk + 100) + QString::fromUtf16(u"中").toUtf8() + "\xB0\xA1\xA1");
}

TEST_F(AgainstTheModel, LongBlankPrefix)
{
    expectSame(filler(Chunk + 5, ' ') + "x\r\n");
    CutSummary summary;
    // Nothing but blanks gives no piece, yet both lines count as records, the unended one with the
    // tab too.
    EXPECT_EQ(viaStream(filler(Chunk + 5, ' ') + "\r\n\t", 10, &summary), QByteArray());
    EXPECT_EQ(summary.pieces, 0);
    EXPECT_EQ(summary.records, 2);
}

TEST_F(AgainstTheModel, SeededRandomTextInThreeEncodings)
{
    // Drawing either half of the pair appends both, as a lone half has no UTF-8 form. CR and LF
    // are drawn separately, so lone and paired breaks both occur.
    const char16_t alphabet[] = u"ab 文字，。\t\r\n\u3000\xD83D\xDE00";
    QRandomGenerator random(20261215);
    QString text;
    while (text.size() < 3 * Chunk / 2) {
        const int i = random.bounded(int(std::size(alphabet) - 1));
        if (alphabet[i] == 0xD83D || alphabet[i] == 0xDE00)
            text += QString::fromUtf16(u"\xD83D\xDE00");
        else
            text += QChar(alphabet[i]);
    }
    QStringEncoder gb18030("GB18030");
    QStringEncoder utf16be(QStringEncoder::Utf16BE, QStringConverter::Flag::WriteBom);
    expectSame(text.toUtf8(), {7});
    expectSame(gb18030.encode(text), {10});
    expectSame(utf16be.encode(text), {3});
}

TEST_F(AgainstTheModel, EncodingErrorAfterAUtf8MarkLeavesNoResult)
{
    // The mark settles on UTF-8, and 28 cannot follow C3; the pair lies beyond the first chunk, so
    // cutting is already under way.
    const QString path = writeSource(QByteArray("\xEF\xBB\xBF") + filler(Chunk + 10) + "\xC3\x28");
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString out = dir.filePath(QStringLiteral("never.txt"));
    {
        // The inner scope destroys the uncommitted writer before the check for the file.
        ResultWriter writer(native(out));
        EXPECT_THROW(cutStream(in, path, 10, writer), Error);
    }
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
