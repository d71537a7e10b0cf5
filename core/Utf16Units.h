#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vellomar {

// Widths count UTF-16 code units: in UTF-8, a four-byte sequence (a character
// outside the Basic Multilingual Plane) weighs 2, every other sequence 1.
//
// Moves p over at most `need` UTF-16 units' worth of whole characters of valid UTF-8
// and returns how many units it moved over. Stops early at `end` or before a
// character that does not fit.
inline std::int64_t advanceUtf16Units(const char *&p, const char *end, std::int64_t need)
{
    // Eight bytes at a time. A byte weighs 1, a continuation byte 0 and the lead
    // of a four-byte sequence 2; running sums of the weights, one per byte, tell
    // where the first character that does not fit begins. Continuation bytes of
    // the last character taken weigh 0 and so are taken with it.
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    // Plain ASCII, one unit a byte, is the common case: when the next `need`
    // bytes (up to 16 of them) hold no other, take them at once.
    if (need <= 16 && end - p >= need) {
        std::uint64_t head, tail;
        if (need >= 8) {
            std::memcpy(&head, p, 8);
            std::memcpy(&tail, p + need - 8, 8);
            head |= tail;
        } else if (end - p >= 8) {
            std::memcpy(&head, p, 8);
            head &= (std::uint64_t(1) << (8 * need)) - 1;
        } else {
            head = highs;
        }
        if ((head & highs) == 0) {
            p += need;
            return need;
        }
    }
    // When all that is left fits, as at the end of most lines, it is only counted:
    // whole sequences never weigh more than their bytes.
    std::int64_t taken = 0;
    if (end - p <= need) {
        for (; p < end; ++p) {
            const unsigned char b = static_cast<unsigned char>(*p);
            taken += int((b & 0xC0) != 0x80) + int(b >= 0xF0);
        }
        return taken;
    }
#ifdef __SSE2__
    // The same sixteen bytes at a time, the running sums made by shifted adds.
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i continuation = _mm_cmplt_epi8(bytes, _mm_set1_epi8(-64)); // 80..BF
        const __m128i fourByteLead = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(-17)); // F0..FF, or ASCII
        const __m128i ascii = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(-1));
        __m128i sums
            = _mm_sub_epi8(_mm_add_epi8(_mm_set1_epi8(1), continuation), _mm_andnot_si128(ascii, fourByteLead));
        sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 1));
        sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 2));
        sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 4));
        sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 8)); // each <= 32
        const std::int64_t room = need - taken;
        const int over = room >= 32 ? 0 : _mm_movemask_epi8(_mm_cmpgt_epi8(sums, _mm_set1_epi8(char(room))));
        alignas(16) unsigned char sum[16];
        _mm_store_si128(reinterpret_cast<__m128i *>(sum), sums);
        if (!over) {
            p += 16;
            taken += sum[15];
            continue;
        }
        const int k = std::countr_zero(unsigned(over)); // first byte past the room
        if (k > 0)
            taken += sum[k - 1];
        p += k;
        return taken;
    }
#endif
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t continuation = word & ~(word << 1) & highs;
        const std::uint64_t fourByteLead = word & (word << 1) & (word << 2) & (word << 3) & highs;
        const std::uint64_t sums = (ones - (continuation >> 7) + (fourByteLead >> 7)) * ones; // each <= 16
        const std::int64_t room = need - taken;
        const std::uint64_t over = room >= 16 ? 0 : ((sums | highs) - std::uint64_t(room + 1) * ones) & highs;
        if (!over) {
            p += 8;
            taken += std::int64_t(sums >> 56);
            continue;
        }
        const int k = std::countr_zero(over) / 8; // first byte past the room
        if (k > 0)
            taken += std::int64_t((sums >> (8 * (k - 1))) & 0xFF);
        p += k;
        return taken;
    }
    while (p < end) {
        const unsigned char b = static_cast<unsigned char>(*p);
        const int weight = int((b & 0xC0) != 0x80) + int(b >= 0xF0);
        if (taken + weight > need)
            break;
        taken += weight;
        ++p;
    }
    return taken;
}

} // namespace vellomar
