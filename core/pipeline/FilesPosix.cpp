#include "core/pipeline/Files.h"

#include "core/write/Descriptor.h"
#include "core/write/ReplacingFile.h"
#include "core/write/Spool.h"

#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellomar {

bool isStandardOutputFile(const std::string &path);

namespace {

// A descriptor as a source of the engine: a regular file, standard input, a pipe, a
// device, or a copy of one in the temporary folder. `path` names it in messages.
class DescriptorSource : public ByteSource
{
public:
    // `start` is where a second reading starts, or -1 where there is none (a pipe);
    // `size` is 0 where it is not known.
    DescriptorSource(int fd, bool owned, std::string path, std::int64_t start, std::int64_t size)
        : m_fd(fd)
        , m_owned(owned)
        , m_path(std::move(path))
        , m_start(start)
        , m_size(size)
    {
    }
    ~DescriptorSource() override
    {
        if (m_owned)
            ::close(m_fd);
    }
    DescriptorSource(const DescriptorSource &) = delete;
    DescriptorSource &operator=(const DescriptorSource &) = delete;

    std::size_t read(char *to, std::size_t size) override
    {
        for (;;) {
            const ssize_t n = ::read(m_fd, to, size);
            if (n > 0) {
                m_done += n;
                return std::size_t(n);
            }
            // A file that another program cuts short while it is read would give a
            // result of part of it, as though it were whole.
            if (n == 0 && m_done < m_size)
                throw fileReadError(m_path, messages::cutShortWhileRead());
            if (n == 0)
                return 0;
            if (errno != EINTR)
                throw fileReadError(m_path, systemMessage(errno));
        }
    }
    void rewind() override
    {
        if (m_start < 0)
            throw fileOpenError(m_path, systemMessage(ESPIPE));
        if (::lseek(m_fd, m_start, SEEK_SET) != m_start)
            throw fileOpenError(m_path, systemMessage(errno));
        m_done = 0;
    }
    std::int64_t size() const override { return m_size; }
    void setSize(std::int64_t size) { m_size = size; }

private:
    int m_fd;
    bool m_owned;
    std::string m_path;
    std::int64_t m_start;
    std::int64_t m_size;     // as it was when opened
    std::int64_t m_done = 0; // read since the start
};

// A copy of the stream `fd` (closed here when `owned`) in the temporary folder, read
// from its start.
std::unique_ptr<DescriptorSource> copyToSpool(int fd, bool owned, const std::string &path)
{
    DescriptorSource stream(fd, owned, path, -1, 0);
    const std::string copied
        = path == StandardStreamName ? messages::standardInputCopy() : '"' + readableName(path) + '"';
    const int spool = openSpool(copied);
    // Owned from here: a failure closes it.
    auto source = std::make_unique<DescriptorSource>(spool, true, path, 0, 0);
    std::vector<char> buffer(1 << 20);
    std::int64_t size = 0;
    for (;;) {
        const std::size_t n = stream.read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (const int error = writeAll(spool, buffer.data(), std::ptrdiff_t(n)))
            throw temporaryFolderError(copied, systemMessage(error));
        size += std::int64_t(n);
    }
    if (::lseek(spool, 0, SEEK_SET) != 0)
        throw temporaryFolderError(copied, systemMessage(errno));
    source->setSize(size);
    return source;
}

} // namespace

std::unique_ptr<ByteSource> openSource(const std::string &path, bool seekable, SourceFacts *facts, bool regularOnly)
{
    if (path.empty())
        throw fileOpenError(path, messages::emptyFileName());
    const bool standardInput = path == StandardStreamName;
    // Where only a regular file will do, without waiting: a named pipe would hold the
    // open until someone writes to it.
    const int fd
        = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
    struct stat info
    {
    };
    if (fd < 0 || ::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = fd < 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : errno;
        if (fd >= 0 && !standardInput)
            ::close(fd);
        throw fileOpenError(path, systemMessage(error));
    }
    if (facts) {
        facts->regular = S_ISREG(info.st_mode);
        facts->permissions = S_ISREG(info.st_mode) && !standardInput ? unsigned(info.st_mode) & 0777 : 0666;
    }
    // Reads wait as they always do: a file system may take O_NONBLOCK at its word.
    if (regularOnly && !standardInput && S_ISREG(info.st_mode))
        ::fcntl(fd, F_SETFL, 0); // the only status flag it was opened with
    if (S_ISREG(info.st_mode)) {
        // Standard input may be a file read from where the caller left it.
        const std::int64_t start = standardInput ? std::int64_t(::lseek(fd, 0, SEEK_CUR)) : 0;
        if (start >= 0)
            return std::make_unique<DescriptorSource>(fd, !standardInput, path, start,
                                                      std::int64_t(info.st_size) - start);
    }
    if (regularOnly && !standardInput) {
        ::close(fd);
        throw fileOpenError(path, messages::notRegularSource());
    }
    if (seekable)
        return copyToSpool(fd, !standardInput, path);
    return std::make_unique<DescriptorSource>(fd, !standardInput, path, -1, std::int64_t(0));
}

bool isStreamOrDevice(const std::string &path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

namespace {

// Whether `file` is the file that standard output writes to.
bool isStandardOutput(const struct stat &file)
{
    struct stat out
    {
    };
    return ::fstat(STDOUT_FILENO, &out) == 0 && file.st_dev == out.st_dev && file.st_ino == out.st_ino;
}

} // namespace

bool namesStandardOutput(const std::string &path)
{
    struct stat named
    {
    };
    return path == StandardStreamName || (::stat(path.c_str(), &named) == 0 && isStandardOutput(named));
}

bool isStandardOutputFile(const std::string &path)
{
    struct stat source
    {
    };
    const bool found
        = path == StandardStreamName ? ::fstat(STDIN_FILENO, &source) == 0 : ::stat(path.c_str(), &source) == 0;
    return found && S_ISREG(source.st_mode) && isStandardOutput(source);
}

unsigned resultPermissionsFor(const std::string &path)
{
    struct stat source
    {
    };
    if (path.empty() || path == StandardStreamName || ::stat(path.c_str(), &source) != 0 || !S_ISREG(source.st_mode))
        return 0666;
    return unsigned(source.st_mode) & 0777;
}

bool isForWantOfResources(std::string_view message)
{
    for (const int error : {EMFILE, ENFILE, ENOMEM, EAGAIN}) {
        if (message.ends_with(systemMessage(error)))
            return true;
    }
    return false;
}

} // namespace vellomar
