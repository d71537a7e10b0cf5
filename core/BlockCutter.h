#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>

namespace vellomar {

// The message for a width below 1, given once the text proves not blank.
inline QString widthBelowOneMessage()
{
    return QStringLiteral("分行字符数必须大于0");
}

// Where a cut stands between two stretches of text.
struct CutState
{
    std::int64_t width;
    std::int64_t filled = 0; // units in the piece under way; a full one waits for the next character to end
    std::int64_t pieces = 0;
    std::int64_t breaks = 0;
    bool lineOpen = false;
    bool afterCr = false;
    bool nonBlank = false;
};

// Cuts whole blocks of [*from, end), and the last bytes when `last`, writing from
// `out` on, while at least CutRoom bytes are left before `outEnd`. Moves `from` and
// `out` past what was done. One for each kind of processor (ByteMasks.h).
using CutKernel
    = void (*)(CutState &state, const char *&from, const char *end, bool last, char *&out, const char *outEnd);
inline constexpr qsizetype CutRoom = qsizetype(4) * 64;

// The kernel for this processor; the portable one when `portable`.
CutKernel cutKernel(bool portable = false);

// Re-divides one text of valid UTF-8, handed over in any number of stretches of
// whole characters, in one pass: its line breaks go (CR LF, a lone CR and a lone LF
// each end a line) and the rest is cut into pieces of `width` UTF-16 code units,
// each followed by CR LF. A piece never parts a character outside the Basic
// Multilingual Plane (two UTF-16 units): it ends before it, unless it would then be
// empty, in which case it holds it.
//
// The text goes 64 bytes at a time, as bit masks of its bytes' kinds (ByteMasks.h):
// where no character outside the Basic Multilingual Plane is in a block, the cuts
// are every `width`-th character start, found in the mask, and the block is copied
// in runs between the cuts and the breaks.
//
// The output goes to `out`, which has
//   char *reserve(qsizetype n)   room for n bytes at the returned pointer
//   void advance(char *end)      the bytes up to `end` are written
// A text that is empty or holds only bytes up to U+0020 gives no pieces. That is
// only known at the end, so output may reach `out` before; finish() then returns
// false and `out` must drop all it received. An `out` with textIsNotBlank() is told
// as soon as the text proves not blank. A width of zero or less is an error as
// soon as the text proves non-blank, before anything reaches `out`.
class BlockCutter
{
public:
    explicit BlockCutter(int width, bool portable = false)
        : m_state{width}
        , m_kernel(cutKernel(portable))
    {
    }

    template <typename Out>
    void feed(const char *p, const char *end, Out &out)
    {
        constexpr qsizetype Room = 64 * CutRoom;
        while (p != end) {
            const bool wasBlank = !m_state.nonBlank;
            char *o = out.reserve(Room);
            m_kernel(m_state, p, end, true, o, o + Room);
            out.advance(o);
            if constexpr (requires { out.textIsNotBlank(); }) {
                if (wasBlank && m_state.nonBlank)
                    out.textIsNotBlank();
            }
        }
    }

    // Ends the text: completes the last piece. Returns false when the text was
    // blank, in which case `out` must drop all it was given.
    template <typename Out>
    bool finish(Out &out)
    {
        if (m_state.filled > 0 && m_state.width > 0) {
            char *o = out.reserve(2);
            o[0] = '\r';
            o[1] = '\n';
            out.advance(o + 2);
            ++m_state.pieces;
            m_state.filled = 0;
        }
        return m_state.nonBlank;
    }

    // Pieces handed to `out` so far (all of them once finish() has run).
    std::int64_t pieceCount() const { return m_state.nonBlank ? m_state.pieces : 0; }
    // The lines of the text: the breaks, and a last line without one.
    std::int64_t recordCount() const { return m_state.breaks + (m_state.lineOpen ? 1 : 0); }

private:
    CutState m_state;
    CutKernel m_kernel;
};

} // namespace vellomar
