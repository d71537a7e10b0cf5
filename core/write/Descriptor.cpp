/*
 * Gives callers one contract over raw descriptors on both systems: partial writes are carried on
 * inside, and a failed call comes back as the system's error number. The Windows half works on the
 * handle behind each C library descriptor, the POSIX half on the descriptor itself. On POSIX,
 * noteGivenDescriptors() fills a static table that descriptorNamedBy() consults through
 * wasGiven(), so it has to run before the program opens descriptors of its own.
 */
#include "core/write/Descriptor.h"

#include "core/write/FileNames.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vellomar {

#ifdef _WIN32

void *handleOf(int fd)
{
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the C library gives the handle as an integer
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

int writeAll(int fd, const char *data, std::ptrdiff_t size)
{
    while (size > 0) {
        DWORD written = 0;
        // WriteFile() counts in a DWORD, so a larger size goes out in slices of at most 1 GiB.
        const DWORD slice = DWORD(std::min<std::ptrdiff_t>(size, 1 << 30));
        if (::WriteFile(handleOf(fd), data, slice, &written, nullptr) == FALSE)
            return int(::GetLastError());
        data += written;
        size -= std::ptrdiff_t(written);
    }
    return 0;
}

std::ptrdiff_t readSome(int fd, char *to, std::ptrdiff_t size, int &error)
{
    DWORD read = 0;
    if (::ReadFile(handleOf(fd), to, DWORD(std::min<std::ptrdiff_t>(size, 1 << 30)), &read, nullptr) != FALSE)
        return std::ptrdiff_t(read);
    // Set even where the end of a pipe or file turns the result into 0, so `error` means a failure
    // only together with -1.
    error = int(::GetLastError());
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1; // a pipe whose writer is done
}

int rewindDescriptor(int fd, bool truncate)
{
    const HANDLE handle = handleOf(fd);
    // SetEndOfFile() cuts at the current position, so the move to the start has to come first.
    if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) || (truncate && !::SetEndOfFile(handle)))
        return int(::GetLastError());
    return 0;
}

int closeDescriptor(int fd)
{
    // _close() reports through errno, not GetLastError(), so one fixed system error stands for its
    // failures.
    return ::_close(fd) == 0 ? 0 : int(ERROR_WRITE_FAULT);
}

void noteGivenDescriptors() { }

int descriptorNamedBy(std::string_view)
{
    return -1;
}

#else

std::ptrdiff_t readSome(int fd, char *to, std::ptrdiff_t size, int &error)
{
    for (;;) {
        const ssize_t n = ::read(fd, to, std::size_t(size));
        if (n >= 0)
            return n;
        // EINTR means that a signal came before any byte was read, so the read is made again.
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

int rewindDescriptor(int fd, bool truncate)
{
    // ftruncate() leaves the offset alone: without the seek, the next write could land at the old
    // offset, after a gap of zeros.
    if (::lseek(fd, 0, SEEK_SET) != 0 || (truncate && ::ftruncate(fd, 0) != 0))
        return errno;
    return 0;
}

int closeDescriptor(int fd)
{
    // Not repeated after EINTR: Linux has released the number by then, and another thread may
    // already have it again.
    return ::close(fd) == 0 ? 0 : errno;
}

int writeAll(int fd, const char *data, std::ptrdiff_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

namespace {

// The descriptors given at start, below a bound that covers what a shell passes on.
constexpr int GivenBound = 1024;
std::bitset<GivenBound> given;
bool noted = false;

bool wasGiven(int fd)
{
    // Until the table is filled, every descriptor counts as given; afterwards one at or above the
    // bound never does.
    return !noted || (fd < GivenBound && given[size_t(fd)]);
}

} // namespace

void noteGivenDescriptors()
{
    for (int fd = 0; fd < GivenBound; ++fd)
        given[size_t(fd)] = ::fcntl(fd, F_GETFD) != -1;
    noted = true;
}

namespace {

bool allDigits(std::string_view text)
{
    // Nine digits at most keep std::stoi() in range.
    return !text.empty() && text.size() <= 9
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The folder of the process's own descriptors that `clean` starts with, as the
// process names it or as /proc/thread-self resolves: its length, or 0.
std::size_t ownDescriptorFolder(std::string_view clean)
{
    const std::string ownProcess = "/proc/" + std::to_string(::getpid()) + "/";
    for (const std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                          std::string_view("/proc/thread-self/fd/")}) {
        if (clean.starts_with(folder))
            return folder.size();
    }
    if (!clean.starts_with(ownProcess))
        return 0;
    std::string_view rest = clean.substr(ownProcess.size());
    std::size_t length = ownProcess.size();
    if (rest.starts_with("task/")) { // a thread's: /proc/<pid>/task/<tid>/fd/
        const std::size_t slash = rest.find('/', 5);
        if (slash == std::string_view::npos || !allDigits(rest.substr(5, slash - 5)))
            return 0;
        // For process 1234, "/proc/1234/task/1235/fd/1" gives 11 + 9 + 1 = 21 here, and 24 with
        // "fd/".
        length += slash + 1;
        rest = rest.substr(slash + 1);
    }
    return rest.starts_with("fd/") ? length + 3 : 0;
}

} // namespace

int descriptorNamedBy(std::string_view path)
{
    const std::string clean = absoluteName(path);
    if (clean == "/dev/stdout")
        return ::fcntl(STDOUT_FILENO, F_GETFD) == -1 ? -1 : STDOUT_FILENO;
    if (clean == "/dev/stderr")
        return ::fcntl(STDERR_FILENO, F_GETFD) == -1 ? -1 : STDERR_FILENO;
    const std::size_t folder = ownDescriptorFolder(clean);
    if (folder == 0)
        return -1;
    const std::string_view digits = std::string_view(clean).substr(folder);
    const bool ok = allDigits(digits);
    const int fd = ok ? std::stoi(std::string(digits)) : -1;
    // Tested before openness: a number that was not given is NotGiven even if nothing is open
    // there, while a given one closed since then yields -1.
    if (ok && !wasGiven(fd))
        return NotGiven;
    return ok && ::fcntl(fd, F_GETFD) != -1 ? fd : -1;
}

#endif

} // namespace vellomar
