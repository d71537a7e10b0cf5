#pragma once

#include <concepts>
#include <cstddef>

namespace vellomar {

// Where the cutters write: a result file, an editor's document, memory.
//   reserve(n)        room for n bytes at the returned pointer; n is at most
//                     CutOutputMaxReserve (below)
//   advance(end)      the bytes up to `end` are written
//   textIsNotBlank()  the text proved not blank: what was held back may go on
//   discard()         the text was blank: drop everything received
// A text that holds only bytes up to U+0020 gives no pieces. That is only known at
// its end, so output may come before; the pipeline then calls discard().

// The most that reserve() is asked at once: the cutters ask up to CutterMaxReserve,
// and the result encoder in front of an output (FormedWriter.h) up to twice that and a
// mark.
inline constexpr std::ptrdiff_t CutterMaxReserve = std::ptrdiff_t(1) << 14;
inline constexpr std::ptrdiff_t CutOutputMaxReserve = std::ptrdiff_t(1) << 16;
static_assert(2 * CutterMaxReserve + 16 <= CutOutputMaxReserve);

template <typename T>
concept CutOutput = requires(T &out, char *end, std::ptrdiff_t size)
{
    {
        out.reserve(size)
        } -> std::same_as<char *>;
    {
        out.advance(end)
        } -> std::same_as<void>;
    {
        out.textIsNotBlank()
        } -> std::same_as<void>;
    {
        out.discard()
        } -> std::same_as<void>;
};

} // namespace vellomar
