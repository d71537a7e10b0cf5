#pragma once

#include "core/base/ByteSource.h"
#include "core/pipeline/LoadText.h"
#include "core/write/Descriptor.h"
#include "core/write/FileErrors.h"
#include "core/write/NativeName.h"
#include "core/write/ReplacingFile.h"
#include "core/write/ResultWriter.h"

#include <QString>

#include <memory>

class QFile;
class QIODevice;

// The door's file side, on Qt: sources that are files, one place for what both
// programs do before the engine reads them; and, from the write layer, results that
// are files and the names of files.

namespace vellomar {

// A QIODevice as a source of the engine; `path` names it in messages.
class DeviceSource : public ByteSource
{
public:
    DeviceSource(QIODevice &device, const QString &path)
        : m_device(device)
        , m_path(path)
        , m_start(startOf(device))
        , m_size(device.size())
    {
    }

    std::size_t read(char *to, std::size_t size) override;
    void rewind() override;
    std::int64_t size() const override;

private:
    static std::int64_t startOf(QIODevice &device);

    QIODevice &m_device;
    QString m_path;
    std::int64_t m_start; // where it stood when handed over, for a second reading
    std::int64_t m_size;  // as it was then: asked once, not at every use
};

// A regular file opened by openSource() as a source of the engine, read by its
// descriptor, which it closes: in a batch of small files, half as many calls to the
// system as through QFile, whose buffer also reads in slices of its own.
class FileSource : public ByteSource
{
public:
    FileSource(int fd, const QString &path, std::int64_t size)
        : m_fd(fd)
        , m_path(path)
        , m_size(size)
    {
    }
    ~FileSource() override;
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    std::size_t read(char *to, std::size_t size) override;
    void rewind() override;
    std::int64_t size() const override { return m_size; }

private:
    int m_fd;
    QString m_path;
    std::int64_t m_size; // as it was when opened
};

// The source at `path`: a regular file as a FileSource; any other (standard input as
// "-", a pipe, a device) through a QFile that `device` keeps, copied first
// (makeSeekable) when `seekable`.
// Throws "Cannot open file" with the full path and reason.
std::unique_ptr<ByteSource> openSource(const QString &path, bool seekable, std::unique_ptr<QIODevice> &device);

// Whether `path` names a pipe, a device or a socket: a named pipe would hold the open
// until someone writes to it, and a device such as /dev/zero never ends, so a whole
// text is read from regular files only.
bool isStreamOrDevice(const QString &path);

// `source` itself when it can be read twice; otherwise (standard input, a pipe) a
// copy of it in a temporary file, read from the start.
std::unique_ptr<QIODevice> makeSeekable(std::unique_ptr<QFile> source, const QString &path);

// Reads the regular file at `path` into its line-list form (see loadText); a pipe or
// a device is refused.
LoadedText loadTextFile(const QString &path, Progress *progress = nullptr);

} // namespace vellomar
