#include "Utf8.h"

#include <cstdint>
#include <cstring>

namespace vellomar {

namespace {

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

const char *validUtf8Prefix(const char *p, const char *end, bool &invalid)
{
    invalid = false;
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    while (s != e) {
        if (e - s >= 16) {
            std::uint64_t a, b;
            std::memcpy(&a, s, 8);
            std::memcpy(&b, s + 8, 8);
            if (((a | b) & 0x8080808080808080ull) == 0) {
                s += 16;
                continue;
            }
        }
        const unsigned char c = *s;
        if (c < 0x80) {
            ++s;
            continue;
        }
        int length;
        unsigned char lo = 0x80, hi = 0xBF; // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            invalid = true;
            break;
        }
        const auto available = e - s;
        bool ok = true;
        for (int i = 1; i < length && i < available && ok; ++i)
            ok = i == 1 ? (s[1] >= lo && s[1] <= hi) : isContinuation(s[i]);
        if (!ok) {
            invalid = true;
            break;
        }
        if (available < length)
            break; // cut off: the rest may come with the next stretch
        s += length;
    }
    return reinterpret_cast<const char *>(s);
}

} // namespace vellomar
