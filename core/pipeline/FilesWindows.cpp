/*
 * Opens the engine's byte sources through the Win32 API and tells whether a path or a standard
 * stream is the file that standard output writes to. openSource() checks the path, opens a handle
 * and sorts it by type: a disk file is read in place and can rewind, while a pipe or device is
 * read once, or first copied to a spool when the caller must go back. In each case the caller gets
 * a HandleSource, which closes its handle only if it owns it.
 */
#include "core/pipeline/Files.h"

#include "core/write/Descriptor.h"
#include "core/write/ReplacingFile.h"
#include "core/write/Spool.h"
#include "core/write/WideNames.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <memory>
#include <vector>

namespace vellomar {

bool isStandardOutputFile(const std::string &path);

namespace {

// A handle as a source of the engine: a file, standard input, a pipe, or a copy of
// one in the temporary folder. `path` names it in messages.
class HandleSource : public ByteSource
{
public:
    // `size` is 0 for a stream, which keeps the cut-short check in read() from firing. `owned` is
    // false for the handle of standard input, which belongs to the process.
    HandleSource(HANDLE handle, bool owned, std::string path, bool seekable, std::int64_t size)
        : m_handle(handle)
        , m_owned(owned)
        , m_path(std::move(path))
        , m_seekable(seekable)
        , m_size(size)
    {
    }
    ~HandleSource() override
    {
        if (m_owned)
            ::CloseHandle(m_handle);
    }
    // A copy would close an owned handle a second time.
    HandleSource(const HandleSource &) = delete;
    HandleSource &operator=(const HandleSource &) = delete;

    std::size_t read(char *to, std::size_t size) override
    {
        DWORD read = 0;
        // ReadFile counts in a DWORD, so one call asks for at most 1 GiB. The caller may get less
        // than it asked for and has to loop until 0 comes back, as copyToSpool() does.
        if (::ReadFile(m_handle, to, DWORD(std::min<std::size_t>(size, 1 << 30)), &read, nullptr) == FALSE) {
            const DWORD error = ::GetLastError();
            // A pipe whose writer has closed its end fails with ERROR_BROKEN_PIPE. That is the
            // normal end of input here, so `read` stays 0 and nothing is thrown.
            if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF)
                throw fileReadError(m_path, systemMessage(int(error)));
        }
        m_done += read;
        // A file that another program cuts short while it is read would give a
        // result of part of it, as though it were whole.
        if (read == 0 && m_done < m_size)
            throw fileReadError(m_path, messages::cutShortWhileRead());
        return read;
    }
    void rewind() override
    {
        if (!m_seekable)
            throw fileOpenError(m_path, systemMessage(ERROR_SEEK_ON_DEVICE));
        if (!::SetFilePointerEx(m_handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN))
            throw fileOpenError(m_path, systemMessage(int(::GetLastError())));
        // Without this the next pass would start from the old total, and a file cut short during
        // it would pass the check in read().
        m_done = 0;
    }
    std::int64_t size() const override { return m_size; }

private:
    HANDLE m_handle;
    bool m_owned;
    std::string m_path;
    bool m_seekable;
    std::int64_t m_size;     // as it was when opened
    std::int64_t m_done = 0; // read since the start
};

std::unique_ptr<ByteSource> copyToSpool(HandleSource &stream, const std::string &path)
{
    const std::string copied
        = path == StandardStreamName ? messages::standardInputCopy() : '"' + readableName(path) + '"';
    const int spool = openSpool(copied);
    const HANDLE handle = handleOf(spool);
    std::vector<char> buffer(1 << 20);
    std::int64_t size = 0;
    try {
        for (;;) {
            const std::size_t n = stream.read(buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (const int error = writeAll(spool, buffer.data(), std::ptrdiff_t(n)))
                throw temporaryFolderError(copied, systemMessage(error));
            size += std::int64_t(n);
        }
        // Writing left the position at the end. Unless it goes back, the first read of a copy that
        // is not empty would give 0 bytes and be reported as cut short.
        if (const int error = rewindDescriptor(spool))
            throw temporaryFolderError(copied, systemMessage(error));
    } catch (...) {
        ::_close(spool);
        throw;
    }
    // The run-time's descriptor lets its handle go with it; the source takes it over.
    HANDLE own = INVALID_HANDLE_VALUE;
    ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS);
    ::_close(spool);
    // The duplicate shares its file position with the handle it was made from, so it starts where
    // rewindDescriptor() put it. `path` stays the name of the input, so that later errors name
    // that and not the spool.
    return std::make_unique<HandleSource>(own, true, path, true, size);
}

// Compares the volume serial number and the file index, not names, so another spelling of a path
// or a hard link still matches. Pipes and consoles do not: `a` must be a disk file.
bool sameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return ::GetFileType(a) == FILE_TYPE_DISK && ::GetFileInformationByHandle(a, &first) != FALSE
        && ::GetFileInformationByHandle(b, &second) != FALSE
        && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh
        && first.nFileIndexLow == second.nFileIndexLow;
}

bool isStandardOutputName(const std::string &path)
{
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // Access 0 asks for no right to the contents, only for what identifies the file, and
    // OPEN_EXISTING keeps the question from creating it. The backup flag lets a folder open too.
    const HANDLE named
        = ::CreateFileW(systemPathOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    const bool same = sameFile(named, out);
    ::CloseHandle(named);
    return same;
}

} // namespace

std::unique_ptr<ByteSource> openSource(const std::string &path, bool seekable, SourceFacts *facts, bool regularOnly)
{
    if (path.empty())
        throw fileOpenError(path, messages::emptyFileName());
    const bool standardInput = path == StandardStreamName;
    if (!standardInput && isReservedName(path))
        throw fileOpenError(path, messages::notRegularSource());
    // Full sharing lets other programs write, rename or delete the file while it is read; read()
    // notices if it gets shorter.
    const HANDLE handle = standardInput ? ::GetStdHandle(STD_INPUT_HANDLE)
                                        : ::CreateFileW(systemPathOf(path).c_str(), GENERIC_READ,
                                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        const DWORD error = ::GetLastError();
        // CreateFileW, opened this way, refuses a folder with a plain system error, so the
        // attributes are asked for a clearer message. The error code is saved first because this
        // call can overwrite it.
        const DWORD attributes
            = standardInput ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(systemPathOf(path).c_str());
        const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        throw fileOpenError(path, folder ? messages::isAFolder() : systemMessage(int(error)));
    }
    LARGE_INTEGER size{};
    const bool regular = ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileSizeEx(handle, &size) != FALSE;
    if (facts)
        facts->regular = regular;
    if (regular)
        return std::make_unique<HandleSource>(handle, !standardInput, path, true, std::int64_t(size.QuadPart));
    // Built before the test of `regularOnly`, so that its destructor closes an owned handle when
    // that test throws.
    auto stream = std::make_unique<HandleSource>(handle, !standardInput, path, false, 0);
    if (regularOnly && !standardInput)
        throw fileOpenError(path, messages::notRegularSource());
    if (seekable)
        return copyToSpool(*stream, path);
    return stream;
}

bool isStreamOrDevice(const std::string &path)
{
    return isReservedName(path) || path.starts_with("\\\\.\\") || path.starts_with("//./");
}

bool namesStandardOutput(const std::string &path)
{
    return path == StandardStreamName || isStandardOutputName(path);
}

// `path` is a source's name here, so StandardStreamName means standard input, and the question
// becomes whether input and output are redirected to one file. In namesStandardOutput() the same
// name means the output.
bool isStandardOutputFile(const std::string &path)
{
    if (path != StandardStreamName)
        return isStandardOutputName(path);
    return sameFile(::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE));
}

unsigned resultPermissionsFor(const std::string &)
{
    return 0666; // Windows keeps no such bits: a new file takes its folder's permissions
}

// Compares text, not codes, so it works only for messages that end with systemMessage() unaltered.
bool isForWantOfResources(std::string_view message)
{
    for (const long error : {ERROR_TOO_MANY_OPEN_FILES, ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY}) {
        if (message.ends_with(systemMessage(int(error))))
            return true;
    }
    return false;
}

} // namespace vellomar
