#include "core/decode/Utf16.h"
#include "support/ReferenceModel.h"
#include "support/TestSupport.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace vellomar;

namespace {

QByteArray utf16Bytes(const std::u16string &units, bool littleEndian)
{
    QByteArray bytes;
    for (const char16_t unit : units) {
        const char low = char(unit & 0xFF), high = char(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

// Every form a unit takes (one, two and three bytes of UTF-8, a pair, a half on its
// own) at every place around the groups of eight units that the vector code takes
// at once, in both byte orders, against the reference model.
TEST(Utf16ToUtf8, EveryFormAtEveryPlace)
{
    const std::u16string chinese(20, u'中');
    const std::u16string forms[] = {u"a",
                                    u"é",
                                    u"\u0800",
                                    u"\uFFFF",
                                    u"😀",
                                    std::u16string(1, char16_t(0xD83D)),
                                    std::u16string(1, char16_t(0xDE00)),
                                    u"\r\n"};
    for (const std::u16string &form : forms) {
        for (size_t at = 0; at <= 17; ++at) {
            std::u16string units = chinese.substr(0, at);
            units += form;
            units += chinese;
            for (const bool littleEndian : {true, false}) {
                const QByteArray bytes = utf16Bytes(units, littleEndian);
                QByteArray out(qsizetype(3 * units.size()), Qt::Uninitialized);
                const char *end = utf16ToUtf8(bytes.constData(), qsizetype(units.size()), littleEndian, out.data());
                out.truncate(end - out.constData());
                EXPECT_EQ(out, reference::decodeUtf16(bytes, littleEndian).toUtf8())
                    << "at " << at << (littleEndian ? " LE" : " BE");
            }
        }
    }
}

} // namespace
