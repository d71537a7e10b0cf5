#include "app/NativeNames.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vellomar;

namespace {

// Every name goes from bytes to QString and back unchanged, and a UTF-8 name reads
// as Qt reads it; a readable name reads the held bytes.
TEST(NativeName, EveryByteStringComesBackAsItWas)
{
    const QByteArray names[] = {
        "plain.txt",
        "中文名.txt",
        "gbk\xD6\xD0.txt",                   // GBK: not UTF-8
        "out\xFF.txt",                       // never UTF-8
        "\xED\xA0\x80surrogate",             // a surrogate written as UTF-8: not valid
        "\xF0\x9F\x98\x80 \xF4\x90\x80\x80", // U+1F600, then above U+10FFFF
        "cut off \xE4\xB8",
        "\xC0\xAF overlong",
    };
    for (const QByteArray &bytes : names) {
        const QString name = nameFromNative(bytes);
        EXPECT_EQ(nativeName(name), bytes) << bytes.toHex().constData();
        EXPECT_EQ(holdsForeignBytes(name), QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter))
            << bytes.toHex().constData();
    }
    EXPECT_EQ(nameFromNative("中文名.txt"), QString::fromUtf8("中文名.txt"));
    EXPECT_EQ(readableName(nameFromNative("/tmp/gbk\xD6\xD0.txt")), QString::fromUtf8("/tmp/gbk中.txt"));

    QRandomGenerator random(11);
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes(random.bounded(1, 24), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(1, 256));
        ASSERT_EQ(nativeName(nameFromNative(bytes)), bytes) << bytes.toHex().constData();
    }
}

// Qt's file dialog reads a GBK name as UTF-8 and gives it back with U+FFFD; the
// folder's entries give the name's bytes back.
TEST(NativeName, ANameReadAsUtf8IsFoundByItsBytes)
{
    TemporaryDir dir;
    const QByteArray folder = dir.path().toUtf8();
    const QByteArray gbk = folder + "/gbk\xD6\xD0.txt";
    ASSERT_TRUE(writeNativeFile(gbk, "x"));
    const QString lossy = QString::fromUtf8(gbk);
    EXPECT_EQ(nativeName(recoverNativeName(lossy)), gbk);

    // Two names that read the same: neither is guessed.
    ASSERT_TRUE(writeNativeFile(folder + "/two\xD6.txt", "x"));
    ASSERT_TRUE(writeNativeFile(folder + "/two\xD7.txt", "x"));
    const QString ambiguous = QString::fromUtf8(folder + "/two\xD6.txt");
    EXPECT_EQ(recoverNativeName(ambiguous), ambiguous);
    EXPECT_EQ(recoverNativeName(dir.filePath(QStringLiteral("plain.txt"))), dir.filePath(QStringLiteral("plain.txt")));
}

} // namespace
