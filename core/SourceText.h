#pragma once

#include "core/base/Progress.h"
#include "core/decode/Encoding.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>

class QIODevice;

namespace vellomar {

// A source's text as a text area shows it: its lines in line-list form, in UTF-8.
struct LoadedText
{
    QByteArray utf8;
    std::int64_t records = 0;                   // the lines of the source
    std::int64_t replacedSequences = 0;         // invalid UTF-8 sequences read as U+FFFD
    TextEncoding encoding = TextEncoding::Utf8; // what the source was read as
};

// Reads the source file at `path` into its line-list form; a pipe or a device is
// refused. With a `progress`, reports the bytes read and stops with Cancelled when
// asked to.
LoadedText readSourceText(const QString &path, Progress *progress = nullptr);

// The same from an open, seekable `source`; `path` names it in messages.
LoadedText readSourceText(QIODevice &source, const QString &path, Progress *progress = nullptr);

} // namespace vellomar
