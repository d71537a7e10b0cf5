#include "core/base/Messages.h"
#include "core/decode/Gb18030.h"
#include "support/Door.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iconv.h>

using namespace vellomar;
using namespace vellomar::test;

namespace {

QByteArray bytes(const char *data, qsizetype size)
{
    return QByteArray(data, size);
}
#define B(literal) bytes(literal, sizeof(literal) - 1)

struct SourceCase
{
    const char *name;
    QByteArray source;
    QStringList lines;
};

void PrintTo(const SourceCase &c, std::ostream *os)
{
    *os << c.name;
}

const SourceCase sourceCases[] = {
    {"empty", B(""), {}},
    {"crlf", B("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
    {"final crlf adds no line", B("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
    {"two lf", B("a\n\n"), {QStringLiteral("a"), {}}},
    {"cr lf mix", B("a\rb\nc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
    {"lone break", B("\n"), {QString()}},
    {"cr cr lf", B("a\r\r\nb"), {QStringLiteral("a"), {}, QStringLiteral("b")}},
    {"nul is text", B("a\0b\nc"), {QString::fromUtf16(u"a\0b", 3), QStringLiteral("c")}},
    {"utf8 mark", B("\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87\r\nx"), {u(u"中文"), QStringLiteral("x")}},
    {"utf8 without mark", B("\xE4\xB8\xAD\xE6\x96\x87"), {u(u"中文")}},
    {"utf8 of every length", B("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), {u(u"aé中😀")}},
    {"utf8 mark alone", B("\xEF\xBB\xBF"), {}},
    {"gbk without mark", B("\xD6\xD0\xCE\xC4\r\n\xB0\xA1"), {u(u"中文"), u(u"啊")}},
    {"gb18030 four bytes", B("\x81\x30\x81\x30\x90\x30\x81\x30\xC4"), {u(u"\u0080\U00010000\uFFFD")}},
    {"gb18030 bad sequences", B("\x81\x20\xFF\x84\x31\xA5\x30\xD6\xD0"), {u(u"\uFFFD \uFFFD\uFFFD中")}},
    {"gb18030 euro sign", B("\x80\xD6\xD0"), {u(u"€中")}},
    {"gb18030 cut off four bytes",
     B("\xD6\xD0\x81\x30"),
     {u(u"中\uFFFD"
        "0")}},
    {"utf16le",
     B("\xFF\xFE"
       "a\0\r\0\n\0-N"),
     {QStringLiteral("a"), u(u"中")}},
    {"utf16le odd byte ignored",
     B("\xFF\xFE"
       "a\0b\0c"),
     {QStringLiteral("ab")}},
    {"utf16be", B("\xFE\xFF\0a\0\n\x4E\x2D"), {QStringLiteral("a"), u(u"中")}},
    {"utf16 mark alone", B("\xFF\xFE"), {}},
    {"utf16 odd byte after the mark ignored",
     B("\xFE\xFF"
       "a"),
     {}},
    {"gb18030 mark skipped", B("\x84\x31\x95\x33\xD6\xD0"), {u(u"中")}},
    {"utf16 pair kept", B("\xFF\xFE\x3D\xD8\x00\xDE"), {u(u"😀")}},
    {"utf16 lone halves",
     B("\xFF\xFE"
       "a\0\x3D\xD8\r\0\n\0\x00\xDE"
       "b\0\x00\xDC\x3D\xD8"),
     {u(u"a\uFFFD"), u(u"\uFFFDb\uFFFD\uFFFD")}},
};

// Reads `source` from a file as the window does.
LoadedBytes load(const QByteArray &source)
{
    TemporaryDir dir;
    return readSourceText(writeFile(dir.filePath(QStringLiteral("source.txt")), source));
}

class Decode : public testing::TestWithParam<SourceCase>
{
};

TEST_P(Decode, GivesTheLinesEachEndedByCrLf)
{
    const LoadedBytes text = load(GetParam().source);
    QString expected;
    for (const QString &line : GetParam().lines)
        expected += line + QStringLiteral("\r\n");
    EXPECT_EQ(text.utf8, expected.toUtf8());
    EXPECT_EQ(text.records, GetParam().lines.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, Decode, testing::ValuesIn(sourceCases),
                         [](const auto &test) { return testNameOf(test.param.name); });

// An unmarked text with a few faults is still UTF-8, each fault read as U+FFFD: one
// for each thousand valid multi-byte sequences, or one sequence cut off at the end.
// More, and the whole text is GB18030.
TEST(Decode, UnmarkedTextIsUtf8WhenItsFaultsAreRare)
{
    const QByteArray thousand = QString(1000, QChar(0x4E2D)).toUtf8(); // 中
    const QString thousandText(1000, QChar(0x4E2D));
    const auto gb18030 = [](const QByteArray &source) {
        QByteArray utf8(3 * source.size(), Qt::Uninitialized);
        std::ptrdiff_t written = 0;
        gb18030ToUtf8(source.constData(), source.constData() + source.size(), true, utf8.data(), written);
        return QString::fromUtf8(utf8.constData(), written);
    };
    const struct
    {
        const char *name;
        QByteArray source;
        QString text; // empty: read as GB18030
        qint64 replaced;
    } cases[] = {
        {"cut off at the end", B("\xE4\xB8\xAD\xE6\x96"), u(u"中\uFFFD"), 1},
        {"one stray byte in a thousand", thousand + B("\xFF\xE6\x96\x87"), thousandText + u(u"\uFFFD文"), 1},
        {"and one cut off at the end", thousand + B("\xFF\xE6\x96\x87\xE6\xE6"), {}, 0},
        {"two stray bytes in a thousand", thousand + B("\xFF\xE6\x96\x87\xFFxx"), {}, 0},
        {"stray bytes in plain ASCII", B("abc\xB0\xA1"), {}, 0},
        // Each maximal subpart is one U+FFFD: a lead and the continuations it allows.
        {"maximal subparts", thousand.repeated(5) + B("\xE4\xB8\x41\xF0\x80\xC0\xAF"),
         thousandText.repeated(5) + u(u"\uFFFDA\uFFFD\uFFFD\uFFFD\uFFFD"), 5},
        {"a GB18030 pair that is UTF-8 alone", B("\xE4\xB8\xAD\xE6\x96\x87\xB0\xA1"), {}, 0},
    };
    for (const auto &c : cases) {
        const LoadedBytes loaded = load(c.source);
        const QString expected = c.text.isEmpty() ? gb18030(c.source) : c.text;
        EXPECT_EQ(QString::fromUtf8(loaded.utf8), expected + QStringLiteral("\r\n")) << c.name;
        EXPECT_EQ(loaded.replacedSequences, c.replaced) << c.name;
        // A look at the whole text foresees the encoding it is read in.
        EXPECT_EQ(likelyEncoding(viewOf(c.source), c.source.size()), loaded.encoding) << c.name;
    }
}

// A look at a source's first bytes: its mark, else the same rule as for the whole,
// where a sequence cut off by the end of what was looked at is no fault.
TEST(Decode, ALookAtTheStartTellsTheLikelyEncoding)
{
    const QByteArray thousand = QString(1000, QChar(0x4E2D)).toUtf8();
    const struct
    {
        const char *name;
        QByteArray head;
        qint64 size;
        TextEncoding likely;
    } cases[] = {
        {"UTF-16LE's mark", B("\xFF\xFE\x2D\x4E"), 100, TextEncoding::Utf16LE},
        {"UTF-16BE's mark", B("\xFE\xFF\x4E\x2D"), 100, TextEncoding::Utf16BE},
        {"UTF-8's mark", B("\xEF\xBB\xBF\xE4\xB8\xAD"), 100, TextEncoding::Utf8},
        {"GBK's Chinese", B("\xB0\xA1\xB0\xA1\xD6\xD0"), 100, TextEncoding::Gb18030},
        {"a stray byte, then a character cut by the look", thousand + B("\xFF\xE4\xB8"), 10000, TextEncoding::Utf8},
        {"the same at the source's end", thousand + B("\xFF\xE4\xB8"), 3003, TextEncoding::Gb18030},
        {"nothing", {}, 0, TextEncoding::Utf8},
    };
    for (const auto &c : cases)
        EXPECT_EQ(likelyEncoding(viewOf(c.head), c.size), c.likely) << c.name;
}

// Chinese text in GBK, as Windows writes it, has too many faults as UTF-8 by far.
TEST(Decode, GbkTextStaysGb18030)
{
    const QString paragraph = u(u"中华文化源远流长，汉字是世界上最古老的文字之一。"
                                u"春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。\r\n");
    QString text;
    for (int i = 0; i < 3000; ++i) // over several chunks
        text += paragraph;
    QStringEncoder gbk("GBK");
    const LoadedBytes loaded = load(gbk.encode(text));
    EXPECT_EQ(QString::fromUtf8(loaded.utf8), text);
    EXPECT_EQ(loaded.replacedSequences, 0);
}

// As UTF-8: a QString made from it would drop a leading U+FEFF.
QByteArray decodeGb18030(const QByteArray &code)
{
    QByteArray utf8(3 * code.size() + 4, '\0');
    std::ptrdiff_t written = 0;
    gb18030ToUtf8(code.constData(), code.constData() + code.size(), true, utf8.data(), written);
    utf8.truncate(qsizetype(written));
    return utf8;
}

QByteArray fourByteCode(int linear)
{
    const char code[] = {char(0x81 + linear / 12600), char(0x30 + linear / 1260 % 10), char(0x81 + linear / 10 % 126),
                         char(0x30 + linear % 10)};
    return QByteArray(code, 4);
}

// The 24 two-byte codes that GB18030-2022 moved from the Private Use Area to the
// characters they stand for, and the four-byte codes that GB18030-2005 gave those
// characters, which older encoders wrote and which still decode to them.
const struct
{
    QByteArray code;
    char32_t character;
    QByteArray code2005; // none where 2005 had the character beyond the BMP already
} edition2022[] = {
    {B("\xA6\xD9"), 0xFE10, B("\x84\x31\x82\x36")},
    {B("\xA6\xDA"), 0xFE12, B("\x84\x31\x82\x38")},
    {B("\xA6\xDB"), 0xFE11, B("\x84\x31\x82\x37")},
    {B("\xA6\xDC"), 0xFE13, B("\x84\x31\x82\x39")},
    {B("\xA6\xDD"), 0xFE14, B("\x84\x31\x83\x30")},
    {B("\xA6\xDE"), 0xFE15, B("\x84\x31\x83\x31")},
    {B("\xA6\xDF"), 0xFE16, B("\x84\x31\x83\x32")},
    {B("\xA6\xEC"), 0xFE17, B("\x84\x31\x83\x33")},
    {B("\xA6\xED"), 0xFE18, B("\x84\x31\x83\x34")},
    {B("\xA6\xF3"), 0xFE19, B("\x84\x31\x83\x35")},
    {B("\xFE\x59"), 0x9FB4, B("\x82\x35\x90\x37")},
    {B("\xFE\x61"), 0x9FB5, B("\x82\x35\x90\x38")},
    {B("\xFE\x66"), 0x9FB6, B("\x82\x35\x90\x39")},
    {B("\xFE\x67"), 0x9FB7, B("\x82\x35\x91\x30")},
    {B("\xFE\x6D"), 0x9FB8, B("\x82\x35\x91\x31")},
    {B("\xFE\x7E"), 0x9FB9, B("\x82\x35\x91\x32")},
    {B("\xFE\x90"), 0x9FBA, B("\x82\x35\x91\x33")},
    {B("\xFE\xA0"), 0x9FBB, B("\x82\x35\x91\x34")},
    {B("\xFE\x51"), 0x20087, {}},
    {B("\xFE\x52"), 0x20089, {}},
    {B("\xFE\x53"), 0x200CC, {}},
    {B("\xFE\x6C"), 0x215D7, {}},
    {B("\xFE\x76"), 0x2298F, {}},
    {B("\xFE\x91"), 0x241FE, {}},
};

TEST(Decode, Gb18030ReadsTheCodesAs2022MapsThem)
{
    for (const auto &c : edition2022) {
        const QByteArray character = QString::fromUcs4(&c.character, 1).toUtf8();
        EXPECT_EQ(decodeGb18030(c.code), character) << c.code.toHex().constData();
        if (!c.code2005.isEmpty()) {
            EXPECT_EQ(decodeGb18030(c.code2005), character) << c.code2005.toHex().constData();
        }
    }
    // In a text, read by the rule for unmarked sources and by the encoding named.
    QByteArray text;
    QString expected;
    for (const auto &c : edition2022) {
        text += "a" + c.code;
        expected += u'a' + QString::fromUcs4(&c.character, 1);
    }
    EXPECT_EQ(QString::fromUtf8(load(text).utf8), expected + u(u"\r\n"));
}

// Every two-byte code and every four-byte code of the BMP decodes as the platform's
// converter decodes it alone, but for the codes GB18030-2022 maps anew.
TEST(Decode, Gb18030AgreesWithThePlatformCodeByCode)
{
    QStringDecoder platform("GB18030", QStringConverter::Flag::Stateless);
    const auto check = [&](const QByteArray &code) {
        for (const auto &c : edition2022)
            if (code == c.code)
                return;
        QString expected = platform.decode(code);
        if (expected.size() != 1 || expected[0].isSurrogate())
            expected = QString(QChar::ReplacementCharacter);
        EXPECT_EQ(decodeGb18030(code), expected.toUtf8()) << code.toHex().constData();
    };
    // All the two-byte codes in one text too, which is decoded several codes a step:
    // as each alone.
    QByteArray allTwoByte;
    QByteArray eachAlone;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char code[] = {char(lead), char(trail)};
            if (trail == 0x7F)
                continue;
            check(QByteArray(code, 2));
            allTwoByte += QByteArray(code, 2);
            eachAlone += decodeGb18030(QByteArray(code, 2));
        }
    }
    EXPECT_EQ(decodeGb18030(allTwoByte), eachAlone);
    for (int i = 0; i < 39420; i += 7)
        check(fourByteCode(i));
}

// The system's own converter (glibc's iconv) knows the current edition: every code
// decodes as it decodes it, so that the changes of a next edition show up here. Where
// it refuses a code, the code gives U+FFFD, but for the four-byte codes of 2005 above;
// the code of U+FEFF alone, iconv takes as a mark and drops.
TEST(Decode, Gb18030AgreesWithTheSystemsConverter)
{
    const iconv_t converter = iconv_open("UTF-32LE", "GB18030");
    if (converter == reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr): iconv's failure
        GTEST_SKIP() << "no GB18030 in iconv";
    const auto system = [&](const QByteArray &code) -> QByteArray {
        char32_t out[4];
        char *in = const_cast<char *>(code.constData());
        size_t inLeft = size_t(code.size());
        auto *o = reinterpret_cast<char *>(out);
        size_t outLeft = sizeof out;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        if (iconv(converter, &in, &inLeft, &o, &outLeft) == size_t(-1) || inLeft != 0)
            return QString(QChar::ReplacementCharacter).toUtf8();
        return QString::fromUcs4(out, qsizetype(sizeof out - outLeft) / 4).toUtf8();
    };
    if (system(B("\xA6\xD9")) != u(u"\uFE10").toUtf8()) {
        iconv_close(converter);
        GTEST_SKIP() << "iconv has an edition before GB18030-2022";
    }
    int compared = 0;
    const auto check = [&](const QByteArray &code) {
        ++compared;
        for (const auto &c : edition2022)
            if (code == c.code2005)
                return;
        const QByteArray expected = code == B("\x84\x31\x95\x33") ? B("\xEF\xBB\xBF") : system(code);
        EXPECT_EQ(decodeGb18030(code), expected) << code.toHex().constData();
    };
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char code[] = {char(lead), char(trail)};
            if (trail != 0x7F)
                check(QByteArray(code, 2));
        }
    }
    for (int i = 0; i < 39420; ++i)
        check(fourByteCode(i));
    for (int i = 0; i < 50000; ++i) // beyond the BMP, spread over its planes
        check(fourByteCode((0x90 - 0x81) * 12600 + i * 21));
    iconv_close(converter);
    EXPECT_EQ(compared, 23940 + 39420 + 50000);
}

TEST(Decode, RefusesWhatItCannotMap)
{
    for (const QByteArray &source :
         {B("\xEF\xBB\xBF\xC3\x28"), B("\xEF\xBB\xBF\xED\xA0\x80"), B("\xEF\xBB\xBF\xC0\xAF"),
          B("\xEF\xBB\xBF"
            "abc\xE4\xB8")}) {
        try {
            load(source);
            ADD_FAILURE() << "decoded " << source.toHex().constData();
        } catch (const Error &e) {
            EXPECT_EQ(messageOf(e),
                      u(u"No mapping for the Unicode character exists in the target multi-byte code page"));
        }
    }
}

TEST(ReadSourceText, ReportsHowFarItIsAndStopsWhenCancelled)
{
    TemporaryDir dir;
    const QString path = writeFile(dir.filePath(QStringLiteral("a.txt")), QByteArray(300'000, 'a'));
    Progress progress;
    EXPECT_EQ(readSourceText(path, &progress).records, 1);
    EXPECT_EQ(progress.fraction(), 1.0);

    Progress cancelled;
    cancelled.cancel();
    EXPECT_THROW(readSourceText(path, &cancelled), Cancelled);
}

TEST(ReadSourceText, ReadsAFileAndNamesFailuresByFullPath)
{
    TemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u(u"文 本.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a\r\nb\r\n");
    file.close();
    EXPECT_EQ(readSourceText(path).utf8, "a\r\nb\r\n");

    const auto messageFor = [](const QString &p) -> QString {
        try {
            readSourceText(p);
        } catch (const Error &e) {
            return messageOf(e);
        }
        return {};
    };
    QDir::setCurrent(dir.path());
    EXPECT_EQ(messageFor(QStringLiteral("missing.txt")),
              QStringLiteral("Cannot open file \"%1\". No such file or directory")
                  .arg(dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_EQ(messageFor(dir.path()), QStringLiteral("Cannot open file \"%1\". Is a directory").arg(dir.path()));
}

// A file that another program cuts short while it is read is said to be, not taken
// for the whole of it: its text would be cut and written as though it were.
TEST(ReadSourceText, AFileCutShortWhileItIsReadIsSaidToBe)
{
    TemporaryDir dir;
    const QString path = writeFile(dir.filePath(QStringLiteral("a.txt")), QByteArray(100'000, 'a'));
    const std::unique_ptr<ByteSource> source = openSource(native(path), true);
    char buffer[4096];
    EXPECT_EQ(source->read(buffer, sizeof buffer), sizeof buffer);
    ASSERT_TRUE(QFile::resize(path, 10'000));
    try {
        while (source->read(buffer, sizeof buffer) != 0) { }
        ADD_FAILURE() << "read to its new end without a word";
    } catch (const Error &e) {
        EXPECT_EQ(messageOf(e),
                  QStringLiteral("Cannot read file \"%1\". It became shorter while it was read; read it "
                                 "again once it is whole")
                      .arg(path));
    }
}

} // namespace
