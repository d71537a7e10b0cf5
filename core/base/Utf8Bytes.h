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

// The length of the valid UTF-8 sequence at the start of [p, end), or 0 where none
// starts there: overlong forms, surrogates and code points past U+10FFFF are not
// valid, nor is a sequence cut off by `end`.
inline std::size_t validUtf8SequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned lead = p[0];
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (std::size_t(end - p) < length || p[1] < low || p[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

} // namespace vellomar
