#pragma once

#include <cstddef>
#include <cstdint>

namespace vellomar {

// Where the block cutter stands between two stretches of text.
struct CutState
{
    std::int64_t width;
    bool pairsWeighTwo = true; // counting UTF-16 units, not code points
    std::int64_t filled = 0;   // units in the piece under way; a full one waits for the next character to end
    std::int64_t pieces = 0;
    std::int64_t breaks = 0;
    bool lineOpen = false;
    bool afterCr = false;
    bool nonBlank = false;
    bool breaksEndPieces = false; // each line a paragraph of its own: a break ends the piece under way
};

// Cuts whole blocks of [*from, end), and the last bytes when `last`, writing from
// `out` on, while at least CutRoom bytes are left before `outEnd`. Moves `from` and
// `out` past what was done. One for each tier of processor (BlockKernel.h).
using CutKernel
    = void (*)(CutState &state, const char *&from, const char *end, bool last, char *&out, const char *outEnd);
inline constexpr std::ptrdiff_t CutRoom = std::ptrdiff_t(4) * 64;

// The kinds of bytes in a stretch of UTF-8 that the room for its result is worked
// out from: line ends (CR, LF), continuation bytes, and the leads of characters of two
// UTF-16 units (F0 and above). One count for each tier of processor (BlockKernel.h).
struct ByteKindCounts
{
    std::int64_t lineEnds = 0;
    std::int64_t continuations = 0;
    std::int64_t fourByteLeads = 0;
};
using ByteKindCount = ByteKindCounts (*)(const char *p, const char *end);

// Which lines a paragraph splitter looks at (Paragraphs.h).
enum class LookAt {
    NoLine,
    BlankStart, // a line that starts with a byte up to U+0020 or with E3, the lead of U+3000
};

struct LineStart
{
    const char *at;
    bool found; // at the start of a line looked at; else where the scan stopped
};

// Passes whole blocks of 64 bytes of lines under way from `p` (inside a line, after
// its first byte), adding their breaks to `breaks`, up to the start of the first line
// looked at; or, finding none, up to where fewer than 64 bytes are left, handing back
// a break that ends the last block. One for each vector tier.
using LineStartScan = LineStart (*)(const char *p, const char *end, LookAt look, std::int64_t &breaks);

} // namespace vellomar
