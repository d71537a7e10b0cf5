#pragma once

#include "core/base/Platform.h"
#include "core/cut/CutKernels.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(VELLOMAR_VECTORS)
#include "core/base/VectorOps.h"
#endif

namespace vellomar {

namespace detail {

// The first CR or LF in [p, end), or `end`; with vectors when `vector`.
inline const char *findLineBreak(const char *p, const char *end, [[maybe_unused]] bool vector)
{
#if defined(VELLOMAR_VECTORS)
    while (vector && end - p >= Lanes) {
        const Vector bytes = load(reinterpret_cast<const unsigned char *>(p));
        const std::uint64_t hits = bits(either(equal(bytes, splat('\n')), equal(bytes, splat('\r'))));
        if (hits != 0)
            return p + std::countr_zero(hits);
        p += Lanes;
    }
#endif
    // Eight bytes at a time: flag the bytes equal to CR or LF.
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t notLf = word ^ (ones * '\n'); // zero where a byte is LF
        const std::uint64_t notCr = word ^ (ones * '\r');
        const std::uint64_t hits = ((notLf - ones) & ~notLf & highs) | ((notCr - ones) & ~notCr & highs);
        if (hits) {
            if constexpr (std::endian::native == std::endian::little)
                return p + std::countr_zero(hits) / 8;
            break;
        }
        p += 8;
    }
    while (p != end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

} // namespace detail

// Splits text, handed over in any number of stretches, into lines. CR LF, a lone CR
// and a lone LF each end a line; a final line without a break is a line; a break at
// the very end adds no empty line after it. Every other unit, NUL included, is text.
//   onText(const char *, std::ptrdiff_t)   part of the current line's text
//   onBreak()                         the current line ends
class LineScanner
{
public:
    template <typename OnText, typename OnBreak>
    void feed(const char *p, const char *end, OnText &&onText, OnBreak &&onBreak)
    {
        if (m_afterCR && p != end) {
            m_afterCR = false;
            if (*p == '\n')
                ++p;
        }
        while (p != end) {
            const char *brk = detail::findLineBreak(p, end, m_vector);
            if (brk != p) {
                onText(p, brk - p);
                m_lineOpen = true;
            }
            if (brk == end)
                return;
            ++m_breaks;
            m_lineOpen = false;
            onBreak();
            p = brk + 1;
            if (*brk == '\r') {
                if (p == end)
                    m_afterCR = true;
                else if (*p == '\n')
                    ++p;
            }
        }
    }

    // True when text has come since the last break: that text is a line of its own.
    bool lineOpen() const { return m_lineOpen; }
    std::int64_t recordCount() const { return m_breaks + (m_lineOpen ? 1 : 0); }

private:
    bool m_vector = cutKernels().vectorSearch;
    std::int64_t m_breaks = 0;
    bool m_lineOpen = false;
    bool m_afterCR = false;
};

} // namespace vellomar
