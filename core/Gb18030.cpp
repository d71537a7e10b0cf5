/*
 * Turns GB18030 bytes into UTF-8, one stretch at a time. The first call builds two lookup tables
 * for the Basic Multilingual Plane through Qt's decoder, and later calls share them. The decoding
 * loop splits the input into ASCII runs, which are copied, and other characters, which are looked
 * up or computed and then written as UTF-8. Bad bytes become U+FFFD, and a character cut off by
 * the end of a stretch is left for the next call unless the stretch is the last.
 */
#include "core/Gb18030.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vellomar {

namespace {

constexpr int TrailCount = 190;                // 40..7E and 80..FE
constexpr int TwoByteCount = 126 * TrailCount; // leads 81..FE
constexpr int FourByteBmpCount = 39420;        // 81 30 81 30 .. 84 31 A4 39
constexpr int FourByteSupplementaryStart = (0x90 - 0x81) * 12600;
constexpr char16_t Replacement = 0xFFFD;

// The BMP mappings come from the platform's GB18030 converter, asked once per code.
struct Tables
{
    std::array<char16_t, TwoByteCount> twoByte;
    std::array<char16_t, FourByteBmpCount> fourByte;

    // The codes are generated in the order in which decode() computes its indexes, so these loops
    // and those formulas must change together.
    Tables()
    {
        QByteArray twoByteCodes;
        twoByteCodes.reserve(qsizetype(2) * TwoByteCount);
        for (int lead = 0; lead < 126; ++lead) {
            for (int trail = 0; trail < TrailCount; ++trail) {
                twoByteCodes += char(0x81 + lead);
                // Steps over 7F, which is no trail byte: trail 62 gives 7E and trail 63 gives 80.
                twoByteCodes += char(0x40 + trail + (trail >= 0x3F ? 1 : 0));
            }
        }
        fill(twoByte.data(), TwoByteCount, twoByteCodes, 2);

        QByteArray fourByteCodes;
        fourByteCodes.reserve(qsizetype(4) * FourByteBmpCount);
        for (int i = 0; i < FourByteBmpCount; ++i) {
            fourByteCodes += char(0x81 + i / 12600);
            fourByteCodes += char(0x30 + i / 1260 % 10);
            fourByteCodes += char(0x81 + i / 10 % 126);
            fourByteCodes += char(0x30 + i % 10);
        }
        fill(fourByte.data(), FourByteBmpCount, fourByteCodes, 4);
    }

    // Decodes `count` codes of `width` bytes each. All at once when every code gives
    // one unit, as it does; one by one otherwise, so that a code never shifts another.
    static void fill(char16_t *table, int count, const QByteArray &codes, int width)
    {
        // Stateless, so that an incomplete code in one call can't affect the next call in the loop
        // below.
        QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
        const QString all = decoder.decode(codes);
        if (all.size() == count && !std::any_of(all.begin(), all.end(), [](QChar c) { return c.isSurrogate(); })) {
            std::copy(all.utf16(), all.utf16() + count, table);
            return;
        }
        for (int i = 0; i < count; ++i) {
            const QString one = decoder.decode(QByteArrayView(codes.constData() + qsizetype(i) * width, width));
            // Surrogates are refused because a lone one has no valid UTF-8 form.
            table[i] = one.size() == 1 && !one[0].isSurrogate() ? one[0].unicode() : Replacement;
        }
    }
};

const Tables &tables()
{
    // Built on first use, even when several threads arrive together, and kept on the heap: the
    // tables take about 124 KB.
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
        if (b1 == 0x80) {
            // The euro sign, as in Windows' Chinese code page and the web's gb18030.
            onCodePoint(0x20AC);
            ++s;
            continue;
        }
        if (b1 == 0xFF) {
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
            // The last term closes the gap at 7F: 81 7E has index 62 and 81 80 has index 63.
            onCodePoint(t.twoByte[size_t((b1 - 0x81) * TrailCount + (b2 - 0x40) - (b2 > 0x7F ? 1 : 0))]);
            s += 2;
            continue;
        }
        // Tests only the bytes at hand, so a code cut short still counts as possible: 81 30 at the
        // end of a stretch passes.
        const bool fourByteSoFar = b2 >= 0x30 && b2 <= 0x39 && (available < 3 || (s[2] >= 0x81 && s[2] <= 0xFE))
            && (available < 4 || (s[3] >= 0x30 && s[3] <= 0x39));
        if (!fourByteSoFar || available < 4) {
            if (fourByteSoFar && !last)
                break;
            // Only the lead byte is given up, and the next byte is read afresh: 81 0A gives U+FFFD
            // and then the line feed, so a line break survives a broken character.
            onCodePoint(Replacement);
            ++s;
            continue;
        }
        // Numbers the four-byte codes in sequence: 90 30 81 30 is 15 * 12600 = 189000, the first
        // supplementary one, hence U+10000; E3 32 9A 35 is 1237575, hence U+10FFFF.
        const int linear = (b1 - 0x81) * 12600 + (b2 - 0x30) * 1260 + (s[2] - 0x81) * 10 + (s[3] - 0x30);
        char32_t cp = Replacement;
        if (linear < FourByteBmpCount)
            cp = t.fourByte[size_t(linear)];
        else if (linear >= FourByteSupplementaryStart && linear - FourByteSupplementaryStart <= 0xFFFFF)
            cp = 0x10000 + char32_t(linear - FourByteSupplementaryStart);
        onCodePoint(cp);
        s += 4;
    }
    return reinterpret_cast<const char *>(s);
}

} // namespace

// `out` needs room for three bytes per input byte, as a lone 80 or FF grows to three, and must not
// overlap the input. Unless `last`, up to three bytes may stay unread from the returned pointer
// on; the caller has to put them before the next stretch.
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
            // ASCII comes through the other callback, so the shortest form here has two bytes. The
            // branches write all but the final byte, which they share: U+20AC gives E2 82, then
            // AC.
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

} // namespace vellomar
