#pragma once

#include "TextLines.h"

#include <QString>

#include <cstdint>

class QIODevice;

namespace vellomar {

class ResultWriter;

// Joins `lines` into one run and cuts it into pieces of `width` UTF-16 code units.
// A blank run (empty, or only units up to U+0020) gives no pieces whatever the
// width; otherwise a width of 0 throws "Division by zero" and a width below 0
// throws the negative-width message.
TextLines ResplitLines(const TextLines &lines, int width);

// How much of the source ResplitStream reads at a time: small enough to stay in
// the processor's cache on its way through.
inline constexpr qsizetype StreamChunkSize = 1 << 16;

struct ResplitSummary
{
    std::int64_t records = 0; // lines of the source
    std::int64_t pieces = 0;  // lines of the result
};

// The same from a source file's bytes to a result, in bounded memory whatever the
// input's size. `source` must be seekable: an unmarked source is read as UTF-8
// until a byte proves otherwise, and then read again from the start as GB18030.
// `sourcePath` names the source in messages.
ResplitSummary ResplitStream(QIODevice &source, const QString &sourcePath, int width, ResultWriter &out);

} // namespace vellomar
