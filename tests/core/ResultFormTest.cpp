/*
 * Tests how UTF-8 text becomes the bytes of a result in UTF-8, GB18030 or UTF-16. Small helpers
 * wrap the pointer-based converters in byte arrays, so that every code point can be sent through
 * GB18030 and back, then compared with fixed codes and with iconv. The stream test feeds one text
 * through EncodedOutput in two stretches and compares what reaches memory with bytes built
 * independently. The last test covers only the choice of encoding, with no text converted.
 */
#include "core/decode/Gb18030.h"
#include "core/pipeline/FormedWriter.h"
#include "support/MemoryOutput.h"
#include "support/TestSupport.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <iconv.h>

using namespace vellomar;

namespace {

QByteArray toGb18030(const QByteArray &utf8)
{
    // A two-byte character can grow to four bytes, as U+0080 does to 81 30 81 30, so twice the
    // input is the worst case. The converter returns the end of what it wrote, and the array is
    // cut to that.
    QByteArray out(2 * utf8.size() + 8, Qt::Uninitialized);
    out.truncate(utf8ToGb18030(utf8.constData(), utf8.constData() + utf8.size(), out.data()) - out.constData());
    return out;
}

QByteArray fromGb18030(const QByteArray &code)
{
    // A two-byte code becomes at most three bytes of UTF-8; the factor of three leaves room even
    // if every input byte turned into a U+FFFD. The length comes back through `written`.
    QByteArray out(3 * code.size() + 4, Qt::Uninitialized);
    std::ptrdiff_t written = 0;
    gb18030ToUtf8(code.constData(), code.constData() + code.size(), true, out.data(), written);
    return out.first(written);
}

// Made here: QString::fromUcs4() takes a U+FEFF at the start for a mark and drops it.
QByteArray utf8Of(char32_t cp)
{
    // Takes any code point but a surrogate, which the callers skip. U+4E2D falls in the three-byte
    // branch and gives E4 B8 AD. The explicit length at the end keeps U+0000 as one zero byte
    // instead of an empty array.
    char bytes[4];
    int n = 0;
    if (cp < 0x80) {
        bytes[n++] = char(cp);
    } else if (cp < 0x800) {
        bytes[n++] = char(0xC0 | (cp >> 6));
        bytes[n++] = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        bytes[n++] = char(0xE0 | (cp >> 12));
        bytes[n++] = char(0x80 | ((cp >> 6) & 0x3F));
        bytes[n++] = char(0x80 | (cp & 0x3F));
    } else {
        bytes[n++] = char(0xF0 | (cp >> 18));
        bytes[n++] = char(0x80 | ((cp >> 12) & 0x3F));
        bytes[n++] = char(0x80 | ((cp >> 6) & 0x3F));
        bytes[n++] = char(0x80 | (cp & 0x3F));
    }
    return QByteArray(bytes, n);
}

// The 24 code points that GB18030-2005 read the codes of 2022's new characters as:
// written back as those codes, which now read as the new characters.
bool isPrivateUseOf2005(char32_t cp)
{
    // Built once, on the first call, since the tests ask about more than a million code points. A
    // code that does not decode to exactly one UTF-16 unit is left out, which the count of 24 in
    // EveryCharacterComesBack would show.
    static const QList<char32_t> points = [] {
        QList<char32_t> found;
        for (const char *code :
             {"\xA6\xD9", "\xA6\xDA", "\xA6\xDB", "\xA6\xDC", "\xA6\xDD", "\xA6\xDE", "\xA6\xDF", "\xA6\xEC",
              "\xA6\xED", "\xA6\xF3", "\xFE\x59", "\xFE\x61", "\xFE\x66", "\xFE\x67", "\xFE\x6D", "\xFE\x7E",
              "\xFE\x90", "\xFE\xA0", "\xFE\x51", "\xFE\x52", "\xFE\x53", "\xFE\x6C", "\xFE\x76", "\xFE\x91"}) {
            QStringDecoder edition2005("GB18030", QStringConverter::Flag::Stateless);
            const QString read = edition2005.decode(QByteArray(code));
            if (read.size() == 1)
                found.append(read[0].unicode());
        }
        return found;
    }();
    return points.contains(cp);
}

// Every character goes through GB18030 and comes back; the 24 of GB18030-2022 take
// their two-byte codes.
TEST(Gb18030Encoding, EveryCharacterComesBack)
{
    int privateUse = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const QByteArray utf8 = utf8Of(cp);
        const QByteArray code = toGb18030(utf8);
        if (isPrivateUseOf2005(cp)) {
            ++privateUse;
            // These cannot make the round trip: U+E78D is written as A6 D9, which reads back as
            // U+FE10. Only the length of the code is checked here.
            EXPECT_EQ(code.size(), 2) << std::hex << unsigned(cp);
            continue;
        }
        ASSERT_EQ(fromGb18030(code), utf8) << std::hex << unsigned(cp) << " as " << code.toHex().constData();
    }
    EXPECT_EQ(privateUse, 24);

    // Fixed codes catch what a round trip cannot: a mistake made alike in both directions. U+0080
    // and U+10000 are the first characters of their four-byte ranges, and U+FE10 and U+E78D share
    // one code.
    const struct
    {
        char32_t character;
        QByteArray code;
    } known[] = {
        {0x4E2D, "\xD6\xD0"},          {0x20AC, "\xA2\xE3"},         {0xFE10, "\xA6\xD9"},
        {0xFE19, "\xA6\xF3"},          {0x9FB4, "\xFE\x59"},         {0x9FBB, "\xFE\xA0"},
        {0x20087, "\xFE\x51"},         {0x241FE, "\xFE\x91"},        {0xE78D, "\xA6\xD9"},
        {0x10000, "\x90\x30\x81\x30"}, {0xFFFD, "\x84\x31\xA4\x37"}, {0x10FFFF, "\xE3\x32\x9A\x35"},
        {0x80, "\x81\x30\x81\x30"},
    };
    for (const auto &k : known)
        EXPECT_EQ(toGb18030(utf8Of(k.character)), k.code) << std::hex << unsigned(k.character);
}

// The system's converter (glibc's iconv, GB18030-2022 on Debian 12) writes every
// character of the BMP as we do, but the 24 Private Use code points above, which it
// gives the four-byte codes 2022 moved them to.
TEST(Gb18030Encoding, AgreesWithTheSystemsConverter)
{
    // Naming the byte order lets the bytes of a char32_t go in as they lie in a little-endian
    // machine's memory, with no mark before them.
    const iconv_t converter = iconv_open("GB18030", "UTF-32LE");
    if (converter == reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr): iconv's failure
        GTEST_SKIP() << "no GB18030 in iconv";
    const auto system = [&](char32_t cp) {
        char out[8];
        char *in = reinterpret_cast<char *>(&cp);
        size_t inLeft = sizeof cp;
        char *o = out;
        size_t outLeft = sizeof out;
        // Returns the converter to its initial state, so that a character it refused cannot affect
        // the next one.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        if (iconv(converter, &in, &inLeft, &o, &outLeft) == size_t(-1))
            return QByteArray();
        return QByteArray(out, qsizetype(sizeof out - outLeft));
    };
    // U+FE10 tells the editions apart: only a converter of the 2022 edition writes it as A6 D9,
    // and an older one would differ from ours for good reason.
    if (system(0xFE10) != "\xA6\xD9") {
        iconv_close(converter);
        GTEST_SKIP() << "iconv has an edition before GB18030-2022";
    }
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) || isPrivateUseOf2005(cp))
            continue;
        const QByteArray expected = system(cp);
        // Empty means that iconv refused the character, which leaves nothing to compare.
        if (!expected.isEmpty()) {
            ASSERT_EQ(toGb18030(utf8Of(cp)), expected) << std::hex << unsigned(cp);
        }
    }
    iconv_close(converter);
}

// The cutters hand over stretches that may end inside a character: wherever they
// end, each form gives the bytes of the whole text.
TEST(ResultForm, StretchesEndingAnywhereGiveTheWholeTextsBytes)
{
    const QByteArray text = u(u"春眠不觉晓，\r\n处处闻啼鸟。😀\r\nabc é\r\n").toUtf8();
    // In the same order as `encodings` below, which the loop reads with the same index.
    const QByteArray whole[] = {
        text,
        "\xEF\xBB\xBF" + text,
        toGb18030(text),
        QByteArray("\xFF\xFE")
            + QByteArray(reinterpret_cast<const char *>(QString::fromUtf8(text).utf16()),
                         2 * QString::fromUtf8(text).size()),
    };
    const ResultEncoding encodings[]
        = {ResultEncoding::Utf8, ResultEncoding::Utf8WithMark, ResultEncoding::Gb18030, ResultEncoding::Utf16LE};
    for (int e = 0; e < 4; ++e) {
        for (const LineEnd lineEnd : {LineEnd::CrLf, LineEnd::Lf}) {
            QByteArray expected = whole[e];
            // In UTF-16LE a CR is two bytes, and both must go or all later units would shift by
            // one. The length is given because the literal holds a zero byte. In UTF-8 and GB18030
            // the byte 0D is never part of a longer character.
            if (lineEnd == LineEnd::Lf)
                expected.replace(encodings[e] == ResultEncoding::Utf16LE ? QByteArray("\r\0", 2) : QByteArray("\r"),
                                 "");
            // Both ends are included, so an empty stretch comes first once and last once. A split
            // at 1 leaves E6 of 春 (E6 98 A5) waiting for its other two bytes, and another split
            // parts a CR from its LF.
            for (qsizetype at = 0; at <= text.size(); ++at) {
                MemoryOutput memory;
                EncodedOutput<MemoryOutput> out(memory, encodings[e], lineEnd);
                for (const QByteArrayView part : {QByteArrayView(text).first(at), QByteArrayView(text).sliced(at)}) {
                    char *o = out.reserve(part.size());
                    std::copy(part.begin(), part.end(), o);
                    out.advance(o + part.size());
                }
                // Compared while `out` still exists: all bytes must have reached `memory` by the
                // last advance(), without any closing call.
                ASSERT_EQ(QByteArray::fromStdString(memory.bytes), expected) << e << " split at " << at;
            }
        }
    }
}

TEST(ResultForm, SameAsSourceFollowsWhatTheSourceWasReadAs)
{
    const ResultForm same{ResultEncoding::SameAsSource, LineEnd::CrLf};
    EXPECT_EQ(same.encodingFor(TextEncoding::Utf8), ResultEncoding::Utf8);
    EXPECT_EQ(same.encodingFor(TextEncoding::Gb18030), ResultEncoding::Gb18030);
    EXPECT_EQ(same.encodingFor(TextEncoding::Utf16LE), ResultEncoding::Utf16LE);
    EXPECT_EQ(same.encodingFor(TextEncoding::Utf16BE), ResultEncoding::Utf16BE);
    // A form that names its encoding keeps it, whatever the source was read as.
    EXPECT_EQ(ResultForm{ResultEncoding::Gb18030}.encodingFor(TextEncoding::Utf8), ResultEncoding::Gb18030);
}

} // namespace
