/*
 * Prepares a source for reading: opens it with a readable reason on failure, tells streams and
 * devices from files, and gives a seekable device for one that is not. Failures of the source are
 * reported under its path, while those of the copy are reported as temporary folder errors.
 */
#include "core/SourceFile.h"

#include "core/base/Descriptor.h"
#include "core/base/Messages.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>

namespace vellomar {

void openSourceFile(QFile &file, const QString &path)
{
    if (path.isEmpty())
        throw fileOpenError(path, messages::emptyFileName());
    file.setFileName(path);
    if (file.open(QIODevice::ReadOnly))
        return;
    // Qt words a directory in its own way; give the system's reason like for the rest.
    throw fileOpenError(path, QFileInfo(path).isDir() ? qt_error_string(EISDIR) : file.errorString());
}

bool isStreamOrDevice(const QString &path)
{
    const QFileInfo info(path);
    // False for a path that does not exist, so that opening it reports the reason.
    return info.exists() && !info.isFile() && !info.isDir();
}

std::unique_ptr<QIODevice> makeSeekable(std::unique_ptr<QFile> source, const QString &path)
{
    // A seekable source passes through untouched, at its current position.
    if (!source->isSequential())
        return source;
    const QString copied = path == StandardStreamName ? messages::standardInputCopy() : u'"' + path + u'"';
    auto spool = std::make_unique<QTemporaryFile>();
    if (!spool->open())
        throw temporaryFolderError(copied, spool->errorString());
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source->read(buffer.data(), buffer.size());
        if (n < 0)
            throw fileOpenError(path, source->errorString());
        if (n == 0)
            break;
        // Written straight to the descriptor, which must hold all n bytes before the buffer is
        // filled again.
        if (const int error = writeAll(spool->handle(), buffer.constData(), n))
            throw temporaryFolderError(copied, qt_error_string(error));
    }
    if (!spool->seek(0))
        throw temporaryFolderError(copied, spool->errorString());
    // The copy lives as long as the returned object; the source is closed on return.
    return spool;
}

} // namespace vellomar
