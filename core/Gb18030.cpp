#include "Gb18030.h"

#include <QStringDecoder>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vellomar {

namespace {

constexpr int TrailCount = 190;                 // 40..7E and 80..FE
constexpr int TwoByteCount = 126 * TrailCount;  // leads 81..FE
constexpr int FourByteBmpCount = 39420;         // 81 30 81 30 .. 84 31 A4 39
constexpr int FourByteSupplementaryStart = (0x90 - 0x81) * 12600;
constexpr char16_t Replacement = 0xFFFD;

// The BMP mappings come from the platform's GB18030 converter, asked once per code.
struct Tables
{
    std::array<char16_t, TwoByteCount> twoByte;
    std::array<char16_t, FourByteBmpCount> fourByte;

    Tables()
    {
        QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
        const auto decodeOne = [&decoder](const char *bytes, int n) -> char16_t {
            const QString s = decoder.decode(QByteArrayView(bytes, n));
            return s.size() == 1 && !s[0].isSurrogate() ? s[0].unicode() : Replacement;
        };
        for (int lead = 0; lead < 126; ++lead) {
            for (int trail = 0; trail < TrailCount; ++trail) {
                const char bytes[2] = {char(0x81 + lead), char(0x40 + trail + (trail >= 0x3F ? 1 : 0))};
                twoByte[lead * TrailCount + trail] = decodeOne(bytes, 2);
            }
        }
        for (int i = 0; i < FourByteBmpCount; ++i) {
            const char bytes[4] = {char(0x81 + i / 12600), char(0x30 + i / 1260 % 10),
                                   char(0x81 + i / 10 % 126), char(0x30 + i % 10)};
            fourByte[i] = decodeOne(bytes, 4);
        }
    }
};

const Tables &tables()
{
    static const auto instance = std::make_unique<Tables>();
    return *instance;
}

// Decodes [p, end), calling onAscii(p, n) for runs of ASCII and onCodePoint(codePoint)
// for everything else. Returns where decoding stopped.
template <typename OnAscii, typename OnCodePoint>
const char *decode(const char *p, const char *end, bool last, OnAscii &&onAscii, OnCodePoint &&onCodePoint)
{
    const Tables &t = tables();
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    while (s != e) {
        const auto *run = s;
        while (s != e && *s < 0x80)
            ++s;
        if (s != run)
            onAscii(reinterpret_cast<const char *>(run), s - run);
        if (s == e)
            break;

        const unsigned char b1 = s[0];
        if (b1 == 0x80 || b1 == 0xFF) {
            onCodePoint(Replacement);
            ++s;
            continue;
        }
        const auto available = e - s;
        if (available < 2) {
            if (!last)
                break;
            onCodePoint(Replacement);
            ++s;
            continue;
        }
        const unsigned char b2 = s[1];
        if (b2 >= 0x40 && b2 <= 0xFE && b2 != 0x7F) {
            onCodePoint(t.twoByte[(b1 - 0x81) * TrailCount + (b2 - 0x40) - (b2 > 0x7F ? 1 : 0)]);
            s += 2;
            continue;
        }
        const bool fourByteSoFar = b2 >= 0x30 && b2 <= 0x39 && (available < 3 || (s[2] >= 0x81 && s[2] <= 0xFE))
            && (available < 4 || (s[3] >= 0x30 && s[3] <= 0x39));
        if (!fourByteSoFar || available < 4) {
            if (fourByteSoFar && !last)
                break;
            onCodePoint(Replacement);
            ++s;
            continue;
        }
        const int linear = (b1 - 0x81) * 12600 + (b2 - 0x30) * 1260 + (s[2] - 0x81) * 10 + (s[3] - 0x30);
        char32_t cp = Replacement;
        if (linear < FourByteBmpCount)
            cp = t.fourByte[linear];
        else if (linear >= FourByteSupplementaryStart && linear - FourByteSupplementaryStart <= 0xFFFFF)
            cp = 0x10000 + char32_t(linear - FourByteSupplementaryStart);
        onCodePoint(cp);
        s += 4;
    }
    return reinterpret_cast<const char *>(s);
}

} // namespace

const char *gb18030ToUtf8(const char *p, const char *end, bool last, char *out, qsizetype &written)
{
    char *o = out;
    const char *stop = decode(
        p, end, last,
        [&o](const char *ascii, qsizetype n) {
            std::memcpy(o, ascii, size_t(n));
            o += n;
        },
        [&o](char32_t cp) {
            if (cp < 0x800) {
                *o++ = char(0xC0 | (cp >> 6));
            } else if (cp < 0x10000) {
                *o++ = char(0xE0 | (cp >> 12));
                *o++ = char(0x80 | ((cp >> 6) & 0x3F));
            } else {
                *o++ = char(0xF0 | (cp >> 18));
                *o++ = char(0x80 | ((cp >> 12) & 0x3F));
                *o++ = char(0x80 | ((cp >> 6) & 0x3F));
            }
            *o++ = char(0x80 | (cp & 0x3F));
        });
    written = o - out;
    return stop;
}

QString gb18030ToUtf16(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(text.data());
    decode(
        bytes.data(), bytes.data() + bytes.size(), true,
        [&o](const char *ascii, qsizetype n) {
            for (qsizetype i = 0; i < n; ++i)
                *o++ = char16_t(ascii[i]);
        },
        [&o](char32_t cp) {
            if (cp >= 0x10000) {
                *o++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
                *o++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                *o++ = char16_t(cp);
            }
        });
    text.truncate(o - reinterpret_cast<const char16_t *>(text.constData()));
    return text;
}

} // namespace vellomar
