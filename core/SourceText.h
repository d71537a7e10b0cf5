#pragma once

#include "core/Progress.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>

class QFile;
class QIODevice;

namespace vellomar {

enum class SourceEncoding {
    Utf8,    // after an EF BB BF mark: must be valid
    Utf16LE, // after FF FE
    Utf16BE, // after FE FF
    // UTF-8 when the whole input is valid UTF-8, or nearly: when its only fault is a
    // sequence cut off at its very end, or it has at most one invalid sequence for
    // each thousand valid multi-byte ones, each fault read as U+FFFD. Otherwise GB18030.
    Unmarked,
};

// How a source is read: by the rule above, or in an encoding given for it.
enum class ReadAs { Auto, Utf8, Gb18030, Utf16LE, Utf16BE };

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
    std::int64_t records = 0;           // the lines of the source
    std::int64_t replacedSequences = 0; // invalid UTF-8 sequences read as U+FFFD
};

// Whether `path` names a pipe, a device or a socket: a named pipe would hold the open
// until someone writes to it, and a device such as /dev/zero never ends, so a whole
// text is read from regular files only.
bool isStreamOrDevice(const QString &path);

// Reads the source file at `path` into its line-list form; a pipe or a device is
// refused. With a `progress`, reports the bytes read and stops with Cancelled when
// asked to.
LoadedText readSourceText(const QString &path, Progress *progress = nullptr);

// The same from an open, seekable `source`; `path` names it in messages.
LoadedText readSourceText(QIODevice &source, const QString &path, Progress *progress = nullptr);

} // namespace vellomar
