#pragma once

#include <string_view>

// The encodings a source can come in, and the mark that names one.

namespace vellomar {

enum class SourceEncoding {
    Utf8,    // after an EF BB BF mark: must be valid
    Utf16LE, // after FF FE
    Utf16BE, // after FE FF
    // UTF-8 when the whole input is valid UTF-8, or nearly: when its only fault is a
    // sequence cut off at its very end, or it has at most one invalid sequence for
    // each thousand valid multi-byte ones, each fault read as U+FFFD. Otherwise GB18030.
    Unmarked,
};

// What a source was read as, once the rule above has decided.
enum class TextEncoding { Utf8, Gb18030, Utf16LE, Utf16BE };

// How a source is read: by the rule above, or in an encoding given for it.
enum class ReadAs { Auto, Utf8, Gb18030, Utf16LE, Utf16BE };

// How to read a source again as it was read the first time.
constexpr ReadAs readAsFor(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return ReadAs::Utf8;
    case TextEncoding::Gb18030:
        return ReadAs::Gb18030;
    case TextEncoding::Utf16LE:
        return ReadAs::Utf16LE;
    case TextEncoding::Utf16BE:
        return ReadAs::Utf16BE;
    }
    return ReadAs::Auto;
}

struct ByteOrderMark
{
    SourceEncoding encoding;
    int length;
};

// The marks, U+FEFF in each encoding.
inline constexpr std::string_view Utf8Mark("\xEF\xBB\xBF", 3);
inline constexpr std::string_view Utf16LEMark("\xFF\xFE", 2);
inline constexpr std::string_view Utf16BEMark("\xFE\xFF", 2);

// The mark at the start of `head`, tested as EF BB BF, then FF FE, then FE FF.
inline ByteOrderMark detectByteOrderMark(std::string_view head)
{
    if (head.starts_with(Utf8Mark))
        return {SourceEncoding::Utf8, int(Utf8Mark.size())};
    if (head.starts_with(Utf16LEMark))
        return {SourceEncoding::Utf16LE, int(Utf16LEMark.size())};
    if (head.starts_with(Utf16BEMark))
        return {SourceEncoding::Utf16BE, int(Utf16BEMark.size())};
    return {SourceEncoding::Unmarked, 0};
}

// GB18030's own mark, the code of U+FEFF: a mark at the start, as EF BB BF is for UTF-8.
inline constexpr std::string_view Gb18030Mark("\x84\x31\x95\x33", 4);

} // namespace vellomar
