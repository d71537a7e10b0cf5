#include "core/pipeline/Files.h"

#include "core/write/Descriptor.h"
#include "core/write/FileErrors.h"
#include "core/write/NativeName.h"
#include "core/write/Spool.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellomar {

std::int64_t DeviceSource::startOf(QIODevice &device)
{
    return device.isSequential() ? 0 : device.pos();
}

std::size_t DeviceSource::read(char *to, std::size_t size)
{
    const qint64 n = m_device.read(to, qint64(size));
    if (n < 0)
        throw fileOpenError(m_path, m_device.errorString());
    return std::size_t(n);
}

void DeviceSource::rewind()
{
    if (m_device.isSequential() || !m_device.seek(m_start))
        throw fileOpenError(m_path, m_device.errorString());
}

std::int64_t DeviceSource::size() const
{
    return m_size;
}

FileSource::~FileSource()
{
    ::close(m_fd);
}

std::size_t FileSource::read(char *to, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, to, size);
        if (n >= 0)
            return std::size_t(n);
        if (errno != EINTR)
            throw fileOpenError(m_path, qt_error_string(errno));
    }
}

void FileSource::rewind()
{
    if (::lseek(m_fd, 0, SEEK_SET) != 0)
        throw fileOpenError(m_path, qt_error_string(errno));
}

// Opened by the name's own bytes (NativeName.h), which Qt would read as UTF-8.
std::unique_ptr<ByteSource> openSource(const QString &path, bool seekable, std::unique_ptr<QIODevice> &device)
{
    if (path.isEmpty())
        throw fileOpenError(path, messages::emptyFileName());
    auto file = std::make_unique<QFile>();
    if (path == StandardStreamName) {
        if (!file->open(stdin, QIODevice::ReadOnly))
            throw fileOpenError(path, file->errorString());
        device = seekable ? makeSeekable(std::move(file), path) : std::move(file);
        return std::make_unique<DeviceSource>(*device, path);
    }
    const int fd = ::open(nativeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info
    {
    };
    if (fd < 0 || ::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = fd < 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : errno;
        if (fd >= 0)
            ::close(fd);
        throw fileOpenError(path, qt_error_string(error));
    }
    if (S_ISREG(info.st_mode))
        return std::make_unique<FileSource>(fd, path, std::int64_t(info.st_size));
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw fileOpenError(path, file->errorString());
    }
    device = seekable ? makeSeekable(std::move(file), path) : std::move(file);
    return std::make_unique<DeviceSource>(*device, path);
}

bool isStreamOrDevice(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(nativeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

std::unique_ptr<QIODevice> makeSeekable(std::unique_ptr<QFile> source, const QString &path)
{
    if (!source->isSequential())
        return source;
    const QString copied
        = path == StandardStreamName ? messages::standardInputCopy() : u'"' + readableName(path) + u'"';
    std::unique_ptr<QFile> spool = openSpool(copied);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source->read(buffer.data(), buffer.size());
        if (n < 0)
            throw fileOpenError(path, source->errorString());
        if (n == 0)
            break;
        if (const int error = writeAll(spool->handle(), buffer.constData(), n))
            throw temporaryFolderError(copied, qt_error_string(error));
    }
    if (!spool->seek(0))
        throw temporaryFolderError(copied, spool->errorString());
    return spool;
}

LoadedText loadTextFile(const QString &path, Progress *progress)
{
    if (isStreamOrDevice(path))
        throw fileOpenError(path, messages::notRegularSource());
    std::unique_ptr<QIODevice> device;
    const std::unique_ptr<ByteSource> source = openSource(path, true, device);
    return loadText(*source, progress);
}

} // namespace vellomar
