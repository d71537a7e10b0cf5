#pragma once

#include "core/CutRule.h"
#include "core/Progress.h"

#include <QByteArray>

#include <cstdint>
#include <span>

namespace vellomar {

struct ResplitText
{
    QByteArray utf8; // the pieces, each followed by CR LF
    std::int64_t pieces = 0;
};

// Re-divides a text in memory as UTF-8, such as the text area's, whose lines end in
// CR LF, a lone CR or a lone LF: joins its lines into one run and cuts it into
// pieces of `width` UTF-16 code units, or as `rule` counts. The result holds exactly
// the bytes that resplitStream() writes for the same text.
ResplitText resplitUtf8Text(QByteArrayView text, int width, Progress *progress = nullptr, const CutRule &rule = {});

// The same for a text held in parts, one after the other, such as the two sides of
// an editor's gap; a character may be split between two parts.
ResplitText resplitUtf8Text(std::span<const QByteArrayView> parts, int width, Progress *progress = nullptr,
                            const CutRule &rule = {});

} // namespace vellomar
