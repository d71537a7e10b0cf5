#pragma once

#include <cstddef>
#include <string_view>

// Small pieces of the system's file interface (POSIX).

namespace vellomar {

// Writes all of `size` bytes at `data` to `fd`, however many calls it takes.
// Returns 0, or the system's error number: a write that stopped part of the way (a
// disk that filled up) says why on the next call.
int writeAll(int fd, const char *data, std::ptrdiff_t size);

// Notes which descriptors the process was given when it started; called first in
// main(). From then on a name of a descriptor opened later (the program's own: a
// copy of standard input, an event counter) is refused rather than written to.
void noteGivenDescriptors();

// The open descriptor that `path` stands for when it names one of the process's
// own streams (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N), or -1; or
// NotGiven when it names one that the process was not given (noteGivenDescriptors()).
// Opening such a name again would start a new file description: a file behind it
// would be written from its start, or replaced, rather than appended to.
inline constexpr int NotGiven = -2;
int descriptorNamedBy(std::string_view path);

} // namespace vellomar
