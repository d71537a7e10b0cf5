#include "core/decode/Gb18030.h"

#include "core/base/Utf8Bytes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

namespace vellomar {

namespace {

constexpr int TrailCount = 190;                // 40..7E and 80..FE
constexpr int TwoByteCount = 126 * TrailCount; // leads 81..FE
constexpr int FourByteBmpCount = 39420;        // 81 30 81 30 .. 84 31 A4 39
constexpr int FourByteSupplementaryStart = (0x90 - 0x81) * 12600;
constexpr char16_t Replacement = 0xFFFD;

// The UTF-8 of a character of the Basic Multilingual Plane, ready to copy: up to
// three bytes, and their count in the fourth.
using ReadyUtf8 = std::array<char, 4>;

ReadyUtf8 readyUtf8(char16_t unit)
{
    const unsigned cp = unit;
    if (cp < 0x80)
        return {char(cp), 0, 0, 1};
    if (cp < 0x800)
        return {char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F)), 0, 2};
    return {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F)), 3};
}

// GB18030-2022, the edition in force since August 2023, maps 24 two-byte codes that
// GB18030-2005 gave to the Private Use Area to the characters they always stood for:
// vertical punctuation and ideographs Unicode has encoded since. ICU's
// converter (ICU 72 on Debian 12) still has the 2005 mapping, so these go on top of
// it. The four-byte codes that 2005 gave the same characters still decode to them, as
// the converter has it, so that a text written by an older encoder keeps them.
struct Gb18030Update
{
    std::uint16_t code;
    char32_t character;
};
constexpr Gb18030Update Edition2022[] = {
    {0xA6D9, 0xFE10},  {0xA6DA, 0xFE12},  {0xA6DB, 0xFE11},  {0xA6DC, 0xFE13},  {0xA6DD, 0xFE14},  {0xA6DE, 0xFE15},
    {0xA6DF, 0xFE16},  {0xA6EC, 0xFE17},  {0xA6ED, 0xFE18},  {0xA6F3, 0xFE19},  {0xFE59, 0x9FB4},  {0xFE61, 0x9FB5},
    {0xFE66, 0x9FB6},  {0xFE67, 0x9FB7},  {0xFE6D, 0x9FB8},  {0xFE7E, 0x9FB9},  {0xFE90, 0x9FBA},  {0xFEA0, 0x9FBB},
    {0xFE51, 0x20087}, {0xFE52, 0x20089}, {0xFE53, 0x200CC}, {0xFE6C, 0x215D7}, {0xFE76, 0x2298F}, {0xFE91, 0x241FE},
};

int twoByteIndex(std::uint16_t code)
{
    const int trail = code & 0xFF;
    return ((code >> 8) - 0x81) * TrailCount + (trail - 0x40) - (trail > 0x7F ? 1 : 0);
}

// The BMP mappings as ICU's GB18030 converter reads each code, made at build time
// (MakeGb18030Tables.cpp): Gb18030TwoByte and Gb18030FourByteBmp.
#include "core/decode/Gb18030Tables.inc"

static_assert(std::size(Gb18030TwoByte) == TwoByteCount);
static_assert(std::size(Gb18030FourByteBmp) == FourByteBmpCount);

// The two-byte codes, nearly all of a Chinese text, are kept as ready UTF-8, looked up
// by the two bytes themselves so that the common case is one load; any other pair of
// bytes, and the few codes that stand for a character beyond the BMP, have a count of
// 0 and take the slow path.
struct Tables
{
    std::array<ReadyUtf8, 0x10000> pairs{};
    const char16_t (&fourByte)[FourByteBmpCount] = Gb18030FourByteBmp;

    // The entry of the two bytes at `bytes`.
    const ReadyUtf8 &pairAt(const unsigned char *bytes) const { return pairs[size_t(bytes[0]) << 8 | bytes[1]]; }

    static char32_t beyondBmp(std::uint16_t code)
    {
        for (const Gb18030Update &update : Edition2022)
            if (code == update.code)
                return update.character;
        return Replacement;
    }

    Tables()
    {
        for (int i = 0; i < TwoByteCount; ++i)
            pairs[twoByteCode(i)] = readyUtf8(Gb18030TwoByte[i]);
        for (const Gb18030Update &update : Edition2022)
            pairs[update.code] = update.character > 0xFFFF ? ReadyUtf8{} : readyUtf8(char16_t(update.character));
    }

    static std::uint16_t twoByteCode(int index)
    {
        const int trail = index % TrailCount;
        return std::uint16_t((0x81 + index / TrailCount) << 8 | (0x40 + trail + (trail >= 0x3F ? 1 : 0)));
    }
};

const Tables &tables()
{
    static const auto instance = std::make_unique<Tables>();
    return *instance;
}

// Decodes [p, end), calling onAscii(p, n) for runs of ASCII, onReady(utf8) for the
// two-byte codes and onCodePoint(codePoint) for everything else. Returns where
// decoding stopped.
template <typename OnAscii, typename OnReady, typename OnCodePoint>
const char *decode(const char *p, const char *end, bool last, OnAscii &&onAscii, OnReady &&onReady,
                   OnCodePoint &&onCodePoint)
{
    const Tables &t = tables();
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    while (s != e) {
        // Two-byte codes first, two a step while there are: a Chinese text is made of them.
        for (; e - s >= 4; s += 4) {
            const ReadyUtf8 &first = t.pairAt(s);
            const ReadyUtf8 &second = t.pairAt(s + 2);
            if (first[3] == 0 || second[3] == 0)
                break;
            onReady(first);
            onReady(second);
        }
        if (e - s >= 2) {
            const ReadyUtf8 &utf8 = t.pairAt(s);
            if (utf8[3] != 0) [[likely]] {
                onReady(utf8);
                s += 2;
                continue;
            }
        }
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
            const ReadyUtf8 &utf8 = t.pairAt(s);
            if (utf8[3] != 0)
                onReady(utf8); // after a run of ASCII
            else
                onCodePoint(Tables::beyondBmp(std::uint16_t(b1 << 8 | b2)));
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
            cp = t.fourByte[size_t(linear)];
        else if (linear >= FourByteSupplementaryStart && linear - FourByteSupplementaryStart <= 0xFFFFF)
            cp = 0x10000 + char32_t(linear - FourByteSupplementaryStart);
        onCodePoint(cp);
        s += 4;
    }
    return reinterpret_cast<const char *>(s);
}

// The code of each character of the Basic Multilingual Plane: two bytes as 0xAABB,
// four as 0xAABBCCDD; the inverse of the decoding tables.
struct EncodingTable
{
    std::array<std::uint32_t, 0x10000> bmp{};

    EncodingTable()
    {
        const Tables &t = tables();
        for (int i = 0; i < TwoByteCount; ++i) {
            const std::uint16_t code = Tables::twoByteCode(i);
            const ReadyUtf8 &utf8 = t.pairs[code];
            int length = 0;
            const char32_t cp
                = utf8[3] == 0 ? Replacement : decodeUtf8(reinterpret_cast<const unsigned char *>(utf8.data()), length);
            if (cp != Replacement && bmp[cp] == 0)
                bmp[cp] = code;
        }
        for (int i = 0; i < FourByteBmpCount; ++i) {
            const char16_t unit = t.fourByte[size_t(i)];
            if (unit != Replacement && bmp[unit] == 0)
                bmp[unit] = fourByteCode(i);
        }
        // The Private Use code points that the converter's 2005 table gives the 24 codes.
        for (const Gb18030Update &update : Edition2022) {
            const char16_t read = Gb18030TwoByte[twoByteIndex(update.code)];
            if (read >= 0xE000 && read <= 0xF8FF)
                bmp[read] = update.code;
        }
        bmp[Replacement] = 0x8431A437;
    }

    static std::uint32_t fourByteCode(int linear)
    {
        return std::uint32_t((0x81 + linear / 12600) << 24 | (0x30 + linear / 1260 % 10) << 16
                             | (0x81 + linear / 10 % 126) << 8 | (0x30 + linear % 10));
    }
};

const EncodingTable &encodingTable()
{
    static const auto instance = std::make_unique<EncodingTable>();
    return *instance;
}

char *putCode(char *o, std::uint32_t code)
{
    if (code > 0xFFFF) {
        *o++ = char(code >> 24);
        *o++ = char(code >> 16);
    }
    *o++ = char(code >> 8);
    *o++ = char(code);
    return o;
}

} // namespace

char *utf8ToGb18030(const char *p, const char *end, char *out)
{
    const EncodingTable &table = encodingTable();
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    char *o = out;
    while (s != e) {
        if (*s < 0x80) {
            *o++ = char(*s++);
            continue;
        }
        int length = 0;
        const char32_t cp = decodeUtf8(s, length);
        s += length;
        if (cp < 0x10000) {
            o = putCode(o, table.bmp[cp]);
            continue;
        }
        const auto updated = std::find_if(std::begin(Edition2022), std::end(Edition2022),
                                          [cp](const Gb18030Update &update) { return update.character == cp; });
        o = putCode(o,
                    updated != std::end(Edition2022)
                        ? updated->code
                        : EncodingTable::fourByteCode(FourByteSupplementaryStart + int(cp - 0x10000)));
    }
    return o;
}

const char *gb18030ToUtf8(const char *p, const char *end, bool last, char *out, std::ptrdiff_t &written)
{
    char *o = out;
    const char *stop = decode(
        p, end, last,
        [&o](const char *ascii, std::ptrdiff_t n) {
            std::memcpy(o, ascii, size_t(n));
            o += n;
        },
        [&o](const ReadyUtf8 &utf8) {
            // All four bytes at once; the next character writes over the fourth.
            std::memcpy(o, utf8.data(), 4);
            o += utf8[3];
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

} // namespace vellomar
