/*
 * Makes a nameless scratch file by descriptor and wraps it in a QFile that owns and closes it.
 */
#include "core/write/Spool.h"

#include "core/write/FileErrors.h"

#include <QDir>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace vellomar {

std::unique_ptr<QFile> openSpool(const QString &what)
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
        QByteArray name = folder + "/vellomar-cli.XXXXXX";
        // mkostemp() writes the letters it chose into `name` itself, so unlink() below gets the
        // real name.
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.constData());
    }
    // errno here is mkostemp()'s, whatever made the unnamed open fail before it.
    if (fd < 0)
        throw temporaryFolderError(what, qt_error_string(errno));
    auto spool = std::make_unique<QFile>();
    if (!spool->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw temporaryFolderError(what, spool->errorString());
    }
    return spool;
}

} // namespace vellomar
