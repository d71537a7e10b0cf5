#pragma once

#include "core/decode/Encoding.h"

#include <string_view>

namespace vellomar {

// The encoding a result is written in. Every one holds every character.
enum class ResultEncoding {
    Utf8,         // without a mark: the program's own form
    Utf8WithMark, // EF BB BF first, for older Windows tools
    Gb18030,      // two-byte codes of GB18030-2022 where it has them
    Utf16LE,      // with its mark, FF FE, so that a reader can tell it
    Utf16BE,      // with FE FF: only as the source's own
    SameAsSource, // the encoding the source was read in; UTF-8 without a mark for UTF-8
};

enum class LineEnd { CrLf, Lf };

// How a result is written: its encoding and its line ends.
struct ResultForm
{
    ResultEncoding encoding = ResultEncoding::Utf8;
    LineEnd lineEnd = LineEnd::CrLf;

    bool isDefault() const { return encoding == ResultEncoding::Utf8 && lineEnd == LineEnd::CrLf; }
    // The encoding for a source read as `source`.
    ResultEncoding encodingFor(TextEncoding source) const;
};

// The mark an encoding starts with; empty for none.
std::string_view markOf(ResultEncoding encoding);

} // namespace vellomar
