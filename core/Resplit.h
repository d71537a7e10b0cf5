#pragma once

#include "Progress.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class QIODevice;

namespace vellomar {

class ResultWriter;

struct ResplitSummary
{
    std::int64_t records = 0; // lines of the source
    std::int64_t pieces = 0;  // lines of the result
};

// The same from a source file's bytes to a result, in bounded memory whatever the
// input's size. `source` must be seekable: an unmarked source is read as UTF-8
// until a byte proves otherwise, and then read again from the start as GB18030.
// `sourcePath` names the source in messages. With a `progress`, reports the bytes
// of the source read and stops with Cancelled when asked to.
ResplitSummary ResplitStream(QIODevice &source, const QString &sourcePath, int width, ResultWriter &out,
                             Progress *progress = nullptr);

struct ResplitText
{
    QByteArray utf8;          // the pieces, each followed by CR LF
    std::int64_t pieces = 0;
};

// The same for a text already in memory as UTF-8, such as the text area's, whose
// lines end in CR LF, a lone CR or a lone LF. The result holds exactly the bytes
// that ResplitStream writes for the same text.
ResplitText resplitUtf8Text(QByteArrayView text, int width, Progress *progress = nullptr);

} // namespace vellomar
