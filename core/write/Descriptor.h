#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Small pieces of the system's file interface over descriptors: POSIX's own, or the
// C run-time's on Windows, whose errors are given as the system's (GetLastError()).
// Every error returned is one that systemMessage() reads.

namespace vellomar {

// Writes all of `size` bytes at `data` to `fd`, however many calls it takes.
// Returns 0, or the system's error number: a write that stopped part of the way (a
// disk that filled up) says why on the next call.
int writeAll(int fd, const char *data, std::ptrdiff_t size);
// Reads up to `size` bytes; the count, or -1 with `error` set.
std::ptrdiff_t readSome(int fd, char *to, std::ptrdiff_t size, int &error);
// Goes back to the start of `fd` and, with `truncate`, drops what it held. 0 or the
// system's error number.
int rewindDescriptor(int fd, bool truncate = false);
// Closes `fd`: 0, or the error that some file systems report only there.
int closeDescriptor(int fd);

// Notes which descriptors the process was given when it started; called first in
// main(). From then on a name of a descriptor opened later (the program's own: a
// copy of standard input, an event counter) is refused rather than written to.
void noteGivenDescriptors();

// The open descriptor that `path` stands for when it names one of the process's
// own streams (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N), or -1; or
// NotGiven when it names one that the process was not given (noteGivenDescriptors()).
// Opening such a name again would start a new file description: a file behind it
// would be written from its start, or replaced, rather than appended to. Windows has
// no such names.
inline constexpr int NotGiven = -2;
int descriptorNamedBy(std::string_view path);

#ifdef _WIN32
// The system's handle (a HANDLE) behind a descriptor of the C library.
void *handleOf(int fd);
#endif

} // namespace vellomar
