#pragma once

#include <cstddef>

// The shape of UTF-8, byte by byte.

namespace vellomar {

inline bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The UTF-16 units that a byte of UTF-8 adds: one for a character, two for one of
// four bytes, which starts with F0 or above, none for a continuation byte.
inline int utf16UnitsOfByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80 ? 0 : byte >= 0xF0 ? 2 : 1;
}

// The bytes of the UTF-8 sequence that `lead` starts.
inline int utf8Length(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The character of the three-byte sequence at `s`.
inline char32_t decodeUtf8Of3(const unsigned char *s)
{
    return ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
}

// Reads one character at `s`; `length` gets its bytes.
inline char32_t decodeUtf8(const unsigned char *s, int &length)
{
    const unsigned lead = s[0];
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    if (lead < 0xE0) {
        length = 2;
        return ((lead & 0x1Fu) << 6) | (s[1] & 0x3Fu);
    }
    if (lead < 0xF0) {
        length = 3;
        return decodeUtf8Of3(s);
    }
    length = 4;
    return ((lead & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
}

// The end of a slice of [p, end) of about `size` bytes that ends between two
// characters: `size` bytes on, then on to the next character's start.
inline const char *wholeCharacterSliceEnd(const char *p, const char *end, std::ptrdiff_t size)
{
    const char *sliceEnd = end - p > size ? p + size : end;
    while (sliceEnd != end && isContinuationByte(*sliceEnd))
        ++sliceEnd;
    return sliceEnd;
}

// Where the sequences of [p, end) that the end leaves whole end: before a lead
// whose sequence needs more bytes than are left. What follows waits for the next
// read. Cutting there changes nothing, valid or not: a lead never goes on a
// sequence before it.
inline const char *wholeSequencesEnd(const char *p, const char *end)
{
    for (const char *q = end; q != p && end - q < 3;) {
        const auto b = static_cast<unsigned char>(*--q);
        if ((b & 0xC0) == 0x80)
            continue;
        const std::ptrdiff_t length = b >= 0xF5 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 1;
        return end - q < length ? q : end;
    }
    return end;
}

} // namespace vellomar
