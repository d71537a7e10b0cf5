/*
 * Settles which encoding a result gets and converts the cutters' UTF-8 to it block by block.
 * encodeCutText() first completes the character held over from the block before, then encodes the
 * whole characters of this one and keeps the cut-off tail, so the caller must pass the same
 * `carry` and `carried` each time. markOf() only supplies the mark; EncodedOutput writes it ahead
 * of the first bytes.
 */
#include "core/pipeline/ResultForm.h"
#include "core/pipeline/FormedWriter.h"

#include "core/base/Utf8Bytes.h"
#include "core/decode/Gb18030.h"

namespace vellomar {

ResultEncoding ResultForm::encodingFor(TextEncoding source) const
{
    if (encoding != ResultEncoding::SameAsSource)
        return encoding;
    switch (source) {
    case TextEncoding::Gb18030:
        return ResultEncoding::Gb18030;
    case TextEncoding::Utf16LE:
        return ResultEncoding::Utf16LE;
    case TextEncoding::Utf16BE:
        return ResultEncoding::Utf16BE;
    case TextEncoding::Utf8:
        break;
    }
    return ResultEncoding::Utf8;
}

// SameAsSource falls under the default and gets no mark, so resolve it with encodingFor() first.
std::string_view markOf(ResultEncoding encoding)
{
    switch (encoding) {
    case ResultEncoding::Utf8WithMark:
        return Utf8Mark;
    case ResultEncoding::Utf16LE:
        return Utf16LEMark;
    case ResultEncoding::Utf16BE:
        return Utf16BEMark;
    default:
        return {};
    }
}

namespace {

// `unit` must be below 0x10000. U+4E2D becomes 2D 4E in little-endian order and 4E 2D in
// big-endian.
char *putUnit(char *o, char32_t unit, bool littleEndian)
{
    o[littleEndian ? 0 : 1] = char(unit & 0xFF);
    o[littleEndian ? 1 : 0] = char(unit >> 8);
    return o + 2;
}

char *toUtf16(const char *p, const char *end, bool littleEndian, char *o)
{
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    while (s != e) {
        int length = 0;
        const char32_t cp = decodeUtf8(s, length);
        s += length;
        if (cp < 0x10000) {
            o = putUnit(o, cp, littleEndian);
        } else {
            // A surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits give D83D and
            // whose lower ten give DE00.
            o = putUnit(o, 0xD800 + ((cp - 0x10000) >> 10), littleEndian);
            o = putUnit(o, 0xDC00 + ((cp - 0x10000) & 0x3FF), littleEndian);
        }
    }
    return o;
}

char *encodeWhole(const char *p, const char *end, ResultEncoding encoding, char *o)
{
    switch (encoding) {
    case ResultEncoding::Gb18030:
        return utf8ToGb18030(p, end, o);
    case ResultEncoding::Utf16LE:
    case ResultEncoding::Utf16BE:
        return toUtf16(p, end, encoding == ResultEncoding::Utf16LE, o);
    default:
        std::memcpy(o, p, size_t(end - p));
        return o + (end - p);
    }
}

} // namespace

char *encodeCutText(const char *p, const char *end, ResultEncoding encoding, LineEnd lineEnd, char *carry, int &carried,
                    char *out)
{
    // The cutters write CR only before LF: every CR goes where lines end in LF.
    char text[8];
    char *o = out;
    const auto encode = [&](const char *from, const char *to) {
        if (lineEnd == LineEnd::CrLf) {
            o = encodeWhole(from, to, encoding, o);
            return;
        }
        // CR is dropped while the text is still UTF-8, where the byte 0D is nothing else. In
        // UTF-16 it can be half of another character, such as U+4E0D.
        for (const char *cr; (cr = static_cast<const char *>(std::memchr(from, '\r', size_t(to - from))));) {
            o = encodeWhole(from, cr, encoding, o);
            from = cr + 1;
        }
        o = encodeWhole(from, to, encoding, o);
    };
    if (carried > 0) {
        // The rest of the character cut off last time.
        int n = carried;
        std::memcpy(text, carry, size_t(n));
        // With E4 B8 held over and AD first in this block, `text` becomes E4 B8 AD. `p` moves past
        // the bytes taken, so they are not encoded again below.
        while (p != end && isContinuationByte(*p) && n < utf8Length(static_cast<unsigned char>(text[0])))
            text[n++] = *p++;
        if (n < utf8Length(static_cast<unsigned char>(text[0]))) {
            std::memcpy(carry, text, size_t(n));
            carried = n;
            return o;
        }
        encode(text, text + n);
        carried = 0;
    }
    const char *whole = wholeSequencesEnd(p, end);
    encode(p, whole);
    carried = int(end - whole);
    std::memcpy(carry, whole, size_t(carried));
    return o;
}

} // namespace vellomar
