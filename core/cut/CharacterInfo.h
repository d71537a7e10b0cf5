#pragma once

#include "core/base/Utf8Bytes.h"

#include <cstdint>

// What the measured cutter needs to know of a character, from ICU's properties.

namespace vellomar::detail {

// One byte per character.
enum CharacterInfo : unsigned char {
    WidthMask = 3, // display columns: 0, 1, 2, or AmbiguousWidth
    AmbiguousWidth = 3,
    // Always a grapheme boundary between two of these (a grapheme cluster break
    // property of Other, Control, LV or LVT); around any other character, the full
    // segmentation rules decide.
    StandsAlone = 4,
    Closing = 8,  // a mark that must not start a line: ，。、；：？！）》」… and their half-width forms
    Opening = 16, // a mark that must not end a line: （《「『【〔…
    PunctuationMask = Closing | Opening,
};

// The properties of characters of the Basic Multilingual Plane, read from ICU once.
const unsigned char *bmpCharacterInfo();

// Those of any character.
unsigned char characterInfo(char32_t c);

inline unsigned char characterInfo(const unsigned char *bmp, char32_t c)
{
    return c < 0x10000 ? bmp[c] : characterInfo(c);
}

// The display width of a character of `info`, 0, 1 or 2.
inline int columnsOf(unsigned char info, bool ambiguousWide)
{
    const int width = info & WidthMask;
    return width == AmbiguousWidth ? (ambiguousWide ? 2 : 1) : width;
}

} // namespace vellomar::detail
