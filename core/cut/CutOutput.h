#pragma once

#include <QtGlobal>

#include <concepts>

namespace vellomar {

// Where the cutters write: a result file, an editor's document, memory.
//   reserve(n)        room for n bytes at the returned pointer (at most 64 KiB asked)
//   advance(end)      the bytes up to `end` are written
//   textIsNotBlank()  the text proved not blank: what was held back may go on
//   discard()         the text was blank: drop everything received
// A text that holds only bytes up to U+0020 gives no pieces. That is only known at
// its end, so output may come before; the pipeline then calls discard().
template <typename T>
concept CutOutput = requires(T &out, char *end, qsizetype size)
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
