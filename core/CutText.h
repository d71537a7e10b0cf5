#pragma once

#include "core/base/Progress.h"
#include "core/cut/CutRule.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <span>

namespace vellomar {

struct CutText
{
    QByteArray utf8; // the pieces, each followed by CR LF
    std::int64_t pieces = 0;
};

// Re-divides a text in memory as UTF-8, such as the text area's, whose lines end in
// CR LF, a lone CR or a lone LF: joins its lines into one run and cuts it into
// pieces of `width` UTF-16 code units, or as `rule` counts. The result holds exactly
// the bytes that cutStream() writes for the same text.
CutText cutUtf8Text(QByteArrayView text, int width, Progress *progress = nullptr, const CutRule &rule = {});

// The same for a text held in parts, one after the other, such as the two sides of
// an editor's gap; a character may be split between two parts.
CutText cutUtf8Text(std::span<const QByteArrayView> parts, int width, Progress *progress = nullptr,
                    const CutRule &rule = {});

// At most how many bytes the default cut of a text held in parts into pieces of
// `width` writes, and close to it: room for the result can be set aside at once.
qsizetype cutSizeBound(std::span<const QByteArrayView> parts, int width);

// Hands a text held in parts to `feed` in slices of whole characters, as the cutters
// take them, so that the work can report to `progress` and stop between two.
void feedWholeCharacters(std::span<const QByteArrayView> parts, Progress *progress,
                         const std::function<void(const char *, const char *)> &feed);

} // namespace vellomar
