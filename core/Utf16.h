#pragma once

#include <QtGlobal>

namespace vellomar {

inline bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

// Puts `units` UTF-16 code units, read as byte pairs from `bytes`, at `out`.
inline void utf16FromBytes(const char *bytes, qsizetype units, bool littleEndian, char16_t *out)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes);
    for (qsizetype i = 0; i < units; ++i, in += 2)
        out[i] = littleEndian ? char16_t(in[0] | in[1] << 8) : char16_t(in[0] << 8 | in[1]);
}

} // namespace vellomar
