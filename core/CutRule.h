#pragma once

namespace vellomar {

// What a piece's width counts.
enum class CountBy {
    Units,     // UTF-16 code units; a character outside the Basic Multilingual Plane weighs 2
    Chars,     // Unicode code points
    Graphemes, // user-perceived characters (extended grapheme clusters)
    Columns,   // display columns: wide and full-width characters take 2, marks and zero-width ones 0
};

// How a text is cut into pieces. The default is the program's own rule: UTF-16
// units, cut anywhere but inside a surrogate pair.
struct CutRule
{
    CountBy count = CountBy::Units;
    bool ambiguousWide = false; // with Columns: characters of ambiguous East Asian width take 2
    bool punctuation = false;   // no piece starts with a closing mark or ends with an opening one

    bool isDefault() const { return count == CountBy::Units && !punctuation; }
};

} // namespace vellomar
