#pragma once

#include "Error.h"
#include "Utf16.h"

#include <QString>

#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vellomar {

// The message for a width below zero. Zero keeps the arithmetic's own message.
inline QString negativeWidthMessage()
{
    return QStringLiteral("分行字符数必须大于0");
}
inline QString divisionByZeroMessage()
{
    return QStringLiteral("Division by zero");
}

// How a run of code units is read as characters. Widths count UTF-16 code units,
// so a character outside the Basic Multilingual Plane weighs 2 and every other 1.
template <typename Unit>
struct UnitTraits;

// UTF-8 bytes, valid and made of whole sequences.
template <>
struct UnitTraits<char>
{
    static bool isBlankUnit(char c) { return static_cast<unsigned char>(c) <= 0x20; }
    static int pairLength() { return 4; }

    // Moves p over at most `need` UTF-16 units' worth of whole characters and returns
    // how many units it moved over. Stops early at end or before a character that
    // does not fit.
    static std::int64_t advance(const char *&p, const char *end, std::int64_t need)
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
                taken += ((b & 0xC0) != 0x80) + (b >= 0xF0);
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
            __m128i sums = _mm_sub_epi8(_mm_add_epi8(_mm_set1_epi8(1), continuation),
                                        _mm_andnot_si128(ascii, fourByteLead));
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
            const int weight = ((b & 0xC0) != 0x80) + (b >= 0xF0);
            if (taken + weight > need)
                break;
            taken += weight;
            ++p;
        }
        return taken;
    }
};

// UTF-16 code units; a high surrogate followed by a low one is one character.
template <>
struct UnitTraits<char16_t>
{
    static bool isBlankUnit(char16_t c) { return c <= 0x20; }
    static bool isHigh(char16_t c) { return isHighSurrogate(c); }
    static bool isLow(char16_t c) { return isLowSurrogate(c); }
    static int pairLength() { return 2; }

    static std::int64_t advance(const char16_t *&p, const char16_t *end, std::int64_t need)
    {
        std::int64_t taken = 0;
        while (taken < need && p < end) {
            const bool pair = isHigh(*p) && end - p >= 2 && isLow(p[1]);
            const int weight = pair ? 2 : 1;
            if (taken + weight > need)
                break;
            p += weight;
            taken += weight;
        }
        return taken;
    }
};

// Cuts one long run of text, handed over in any number of stretches, into pieces of
// `width` UTF-16 code units. Pieces go to a sink as they complete:
//   sink.text(const Unit *, qsizetype)   part of the current piece (may come in parts)
//   sink.endPiece()                      the current piece is complete
//   sink.piece(const Unit *, qsizetype)  optional: the last part of a piece, then its end
// A piece never ends between the two halves of a surrogate pair: it ends before the
// pair, unless it would then be empty, in which case it holds the pair.
//
// A text that is empty or holds only units up to U+0020 gives no pieces. That is
// only known at the end, so pieces may reach the sink before; finish() then returns
// false and the sink drops all it received. A width of zero or less is an error as
// soon as the text proves non-blank, before anything reaches the sink.
template <typename Unit>
class BasicLineCutter
{
    using Traits = UnitTraits<Unit>;

public:
    explicit BasicLineCutter(int width)
        : m_width(width)
    {
    }

    template <typename Sink>
    void feed(const Unit *p, const Unit *end, Sink &sink)
    {
        if (p == end)
            return;
        if (!m_nonBlank)
            checkBlank(p, end);
        if (m_width <= 0)
            return;

        if constexpr (sizeof(Unit) == 2) {
            // A high surrogate held back from the last stretch pairs with a low one here.
            if (m_heldHigh) {
                Unit joined[2] = {m_heldHigh, *p};
                m_heldHigh = 0;
                if (Traits::isLow(*p)) {
                    cut(joined, joined + 2, sink);
                    ++p;
                } else {
                    cut(joined, joined + 1, sink);
                }
            }
            if (p != end && Traits::isHigh(end[-1])) {
                m_heldHigh = end[-1];
                --end;
            }
        }
        cut(p, end, sink);
    }

    // Ends the text: completes the last piece. Returns false when the text was
    // blank, in which case the sink must drop every piece it was given.
    template <typename Sink>
    bool finish(Sink &sink)
    {
        if constexpr (sizeof(Unit) == 2) {
            if (m_heldHigh && m_width > 0) {
                const Unit lone[1] = {m_heldHigh};
                m_heldHigh = 0;
                cut(lone, lone + 1, sink);
            }
        }
        if (m_filled > 0) {
            sink.endPiece();
            ++m_pieces;
            m_filled = 0;
        }
        return m_nonBlank;
    }

    // Pieces handed to the sink so far (all of them once finish() has run).
    std::int64_t pieceCount() const { return m_nonBlank ? m_pieces : 0; }

private:
    void checkBlank(const Unit *p, const Unit *end)
    {
        for (; p != end; ++p) {
            if (!Traits::isBlankUnit(*p)) {
                m_nonBlank = true;
                if (m_width == 0)
                    throw Error(divisionByZeroMessage());
                if (m_width < 0)
                    throw Error(negativeWidthMessage());
                return;
            }
        }
    }

    template <typename Sink>
    void cut(const Unit *p, const Unit *end, Sink &sink)
    {
        // State in locals: the sink writes through pointers that could otherwise
        // be taken to alias the members.
        std::int64_t filled = m_filled;
        std::int64_t pieces = m_pieces;
        while (p != end) {
            const Unit *start = p;
            std::int64_t taken = Traits::advance(p, end, m_width - filled);
            // advance() stops short of the width at the end of the stretch, or before
            // a pair that would not fit; an empty piece takes that pair whole.
            if (p != end && filled + taken < m_width) {
                if (filled + taken == 0)
                    p += Traits::pairLength();
                taken = m_width - filled;
            }
            filled += taken;
            if (filled < m_width) {
                sink.text(start, p - start); // the stretch ended mid-piece
                break;
            }
            if constexpr (requires { sink.piece(start, p - start); }) {
                sink.piece(start, p - start);
            } else {
                sink.text(start, p - start);
                sink.endPiece();
            }
            ++pieces;
            filled = 0;
        }
        m_filled = filled;
        m_pieces = pieces;
    }

    int m_width;
    std::int64_t m_filled = 0;
    std::int64_t m_pieces = 0;
    bool m_nonBlank = false;
    Unit m_heldHigh = 0;
};

} // namespace vellomar
