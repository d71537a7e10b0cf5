#pragma once

#include "core/base/ByteSource.h"
#include "core/base/Progress.h"
#include "core/decode/Encoding.h"

#include <cstdint>
#include <string>

namespace vellomar {

// A source's text in line-list form, ready for an editor: its lines, every line
// followed by CR LF, in UTF-8.
struct LoadedText
{
    std::string utf8;
    std::int64_t records = 0;                   // the lines of the source
    std::int64_t replacedSequences = 0;         // invalid UTF-8 sequences read as U+FFFD
    TextEncoding encoding = TextEncoding::Utf8; // what the source was read as
};

// Reads a source whole into its line-list form, deciding its encoding as cutSource()
// does with ReadAs::Auto: `source` must be able to go back to its start. With a
// `progress`, reports the bytes read and stops with Cancelled when asked to.
LoadedText loadText(ByteSource &source, Progress *progress = nullptr);

} // namespace vellomar
