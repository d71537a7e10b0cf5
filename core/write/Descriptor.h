#pragma once

#include <QString>

// Small pieces of the system's file interface that Qt does not give in the form
// needed here.

namespace vellomar {

// Writes all of `size` bytes at `data` to `fd`, however many calls it takes.
// Returns 0, or the system's error number: QFile reports a write that stopped part
// of the way (a disk that filled up) as "Unknown error".
int writeAll(int fd, const char *data, qsizetype size);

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
int descriptorNamedBy(const QString &path);

} // namespace vellomar
