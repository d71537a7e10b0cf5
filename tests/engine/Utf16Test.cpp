#include "core/decode/Utf16.h"

#include <gtest/gtest.h>

#include <string>

using namespace vellomar;

namespace {

std::string utf16Bytes(const std::u16string &units, bool littleEndian)
{
    std::string bytes;
    for (const char16_t unit : units) {
        const char low = char(unit & 0xFF), high = char(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// What the units say, a character at a time: a half of a pair on its own is U+FFFD.
std::string expectedUtf8(const std::u16string &units)
{
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else {
            appendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
        }
    }
    return out;
}

// Every form a unit takes (one, two and three bytes of UTF-8, a pair, a half on its
// own) at every place around the groups of eight units that the vector code takes
// at once, in both byte orders.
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
                const std::string bytes = utf16Bytes(units, littleEndian);
                std::string out(3 * units.size(), '\0');
                const char *end = utf16ToUtf8(bytes.data(), std::ptrdiff_t(units.size()), littleEndian, out.data());
                out.resize(size_t(end - out.data()));
                EXPECT_EQ(out, expectedUtf8(units)) << "at " << at << (littleEndian ? " LE" : " BE");
            }
        }
    }
}

} // namespace
