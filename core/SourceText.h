#pragma once

#include "core/Progress.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>

class QFile;
class QIODevice;

namespace vellomar {

enum class SourceEncoding {
    Utf8,     // after an EF BB BF mark: must be valid
    Utf16LE,  // after FF FE
    Utf16BE,  // after FE FF
    Unmarked, // UTF-8 when the whole input is valid UTF-8, otherwise GB18030
};

struct ByteOrderMark
{
    SourceEncoding encoding;
    int length;
};

// The mark at the start of `head`, tested as EF BB BF, then FF FE, then FE FF.
ByteOrderMark detectByteOrderMark(QByteArrayView head);

QString encodingErrorMessage();

// Opens `path` for reading or throws "Cannot open file" with the full path and reason.
void openSourceFile(QFile &file, const QString &path);

// A source's text as the window shows it: its lines in line-list form, in UTF-8.
struct LoadedText
{
    QByteArray utf8;
    std::int64_t records = 0; // the lines of the source
};

// Reads the source file at `path` into its line-list form. With a `progress`,
// reports the bytes read and stops with Cancelled when asked to.
LoadedText readSourceText(const QString &path, Progress *progress = nullptr);

// The same from an open, seekable `source`; `path` names it in messages.
LoadedText readSourceText(QIODevice &source, const QString &path, Progress *progress = nullptr);

} // namespace vellomar
