/*
 * Writes to raw descriptors and tells which descriptor a path such as /dev/fd/3 stands for. The
 * set noted by noteGivenDescriptors() is what descriptorNamedBy() checks numbered names against,
 * so the noting has to come before the program opens descriptors of its own.
 */
#include "core/write/Descriptor.h"

#include "core/write/NativeName.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vellomar {

int writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            // Interrupted before a byte was written: the same bytes are tried again.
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
    // Until the descriptors are noted, every one counts as given; afterwards one at or above the
    // bound does not.
    return !noted || (fd < GivenBound && given[size_t(fd)]);
}

} // namespace

void noteGivenDescriptors()
{
    for (int fd = 0; fd < GivenBound; ++fd)
        given[size_t(fd)] = ::fcntl(fd, F_GETFD) != -1;
    noted = true;
}

int descriptorNamedBy(const QString &path)
{
    const QString clean = absoluteName(path);
    if (clean == QLatin1String("/dev/stdout"))
        return ::fcntl(STDOUT_FILENO, F_GETFD) == -1 ? -1 : STDOUT_FILENO;
    if (clean == QLatin1String("/dev/stderr"))
        return ::fcntl(STDERR_FILENO, F_GETFD) == -1 ? -1 : STDERR_FILENO;
    const QString ownProcess = QStringLiteral("/proc/%1/fd/").arg(::getpid());
    for (const QString &folder : {QStringLiteral("/dev/fd/"), QStringLiteral("/proc/self/fd/"),
                                  QStringLiteral("/proc/thread-self/fd/"), ownProcess}) {
        if (!clean.startsWith(folder))
            continue;
        const QStringView digits = QStringView(clean).sliced(folder.size());
        // "/dev/fd/3" leaves "3". An empty rest, other characters or a number too large for int
        // clear `ok` and end in -1.
        bool ok = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
        const int fd = ok ? digits.toInt(&ok) : -1;
        // Asked before whether it is open, so a descriptor not given yields NotGiven even when
        // closed.
        if (ok && !wasGiven(fd))
            return NotGiven;
        return ok && ::fcntl(fd, F_GETFD) != -1 ? fd : -1;
    }
    return -1;
}

} // namespace vellomar
