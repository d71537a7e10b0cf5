#pragma once

#include <QString>

#include <memory>

class QFile;
class QIODevice;

// Opening a source: one place for what both programs do before reading.

namespace vellomar {

// Opens `path` for reading or throws "Cannot open file" with the full path and reason.
void openSourceFile(QFile &file, const QString &path);

// Whether `path` names a pipe, a device or a socket: a named pipe would hold the open
// until someone writes to it, and a device such as /dev/zero never ends, so a whole
// text is read from regular files only.
bool isStreamOrDevice(const QString &path);

// `source` itself when it can be read twice; otherwise (standard input, a pipe) a
// copy of it in a temporary file, read from the start.
std::unique_ptr<QIODevice> makeSeekable(std::unique_ptr<QFile> source, const QString &path);

} // namespace vellomar
