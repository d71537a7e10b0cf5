#pragma once

#include "core/Error.h"
#include "core/Utf16Units.h"

#include <QString>

#include <cstdint>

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

// Cuts one long run of UTF-8 text, handed over in any number of stretches of whole
// characters, into pieces of `width` UTF-16 code units. Pieces go to a sink as they
// complete:
//   sink.text(const char *, qsizetype)   part of the current piece (may come in parts)
//   sink.endPiece()                      the current piece is complete
//   sink.piece(const char *, qsizetype)  optional: the last part of a piece, then its end
// A piece never parts a character outside the Basic Multilingual Plane (two UTF-16
// units): it ends before it, unless it would then be empty, in which case it holds it.
//
// A text that is empty or holds only bytes up to U+0020 gives no pieces. That is
// only known at the end, so pieces may reach the sink before; finish() then returns
// false and the sink drops all it received. A width of zero or less is an error as
// soon as the text proves non-blank, before anything reaches the sink.
class LineCutter
{
public:
    explicit LineCutter(int width)
        : m_width(width)
    {
    }

    template <typename Sink>
    void feed(const char *p, const char *end, Sink &sink)
    {
        if (p == end)
            return;
        if (!m_nonBlank)
            checkBlank(p, end);
        if (m_width <= 0)
            return;
        cut(p, end, sink);
    }

    // Ends the text: completes the last piece. Returns false when the text was
    // blank, in which case the sink must drop every piece it was given.
    template <typename Sink>
    bool finish(Sink &sink)
    {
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
    void checkBlank(const char *p, const char *end)
    {
        for (; p != end; ++p) {
            if (static_cast<unsigned char>(*p) > 0x20) {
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
    void cut(const char *p, const char *end, Sink &sink)
    {
        // State in locals: the sink writes through pointers that could otherwise
        // be taken to alias the members.
        std::int64_t filled = m_filled;
        std::int64_t pieces = m_pieces;
        while (p != end) {
            const char *start = p;
            std::int64_t taken = advanceUtf16Units(p, end, m_width - filled);
            // It stops short of the width at the end of the stretch, or before a
            // character of two units that would not fit; an empty piece takes it whole.
            if (p != end && filled + taken < m_width) {
                if (filled + taken == 0)
                    p += 4; // the four bytes of one character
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
};

} // namespace vellomar
