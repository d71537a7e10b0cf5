#pragma once

#include "core/base/Messages.h"

#include <cstdint>

namespace vellomar {

// What a piece's width counts.
enum class CountBy {
    Units,     // UTF-16 code units; a character outside the Basic Multilingual Plane weighs 2
    Chars,     // Unicode code points
    Graphemes, // user-perceived characters (extended grapheme clusters)
    Columns,   // display columns: wide and full-width characters take 2, marks and zero-width ones 0
};

// Which lines of a text make a paragraph, each cut on its own (Paragraphs.h).
enum class ParagraphMode {
    Join,   // the whole text is one paragraph
    Lines,  // every line that is not blank
    Blank,  // runs of lines that are not blank; blank lines part them
    Indent, // the same, and a line that starts with U+0020, U+0009 or U+3000 starts one
};

// With `indent` left so, a paragraph's leading blanks stay as they are.
inline constexpr int KeepIndent = -1;
inline constexpr int MaxIndent = 8;

// How a text is cut into pieces. The default is the program's own rule: the whole
// text in UTF-16 units, cut anywhere but inside a surrogate pair.
struct CutRule
{
    CountBy count = CountBy::Units;
    bool ambiguousWide = false; // with Columns: characters of ambiguous East Asian width take 2
    bool punctuation = false;   // no piece starts with a closing mark or ends with an opening one
    ParagraphMode paragraphs = ParagraphMode::Join;
    int indent = KeepIndent; // else each paragraph's leading U+0020, U+0009, U+3000 become this many U+3000

    bool isDefault() const { return count == CountBy::Units && !punctuation && !keepsParagraphs(); }
    // Whether the text is cut otherwise than as one run, as it stands.
    bool keepsParagraphs() const { return paragraphs != ParagraphMode::Join || indent != KeepIndent; }
};

// A text that holds only characters U+0020 and below (line breaks, tabs, spaces,
// other control characters) is blank: it gives no pieces, whatever the width.
inline constexpr unsigned char BlankAtMost = 0x20;

inline bool isContentByte(unsigned char b)
{
    return b > BlankAtMost;
}

// A width below 1 is refused once the text proves not blank.
inline void checkWidthForContent(std::int64_t width)
{
    if (width <= 0)
        throw Error(messages::widthBelowOne());
}

} // namespace vellomar
