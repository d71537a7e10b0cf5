#pragma once

#include <cstddef>
#include <cstdint>

namespace vellomar {

// Where the engine reads a source's bytes from: a file, a pipe, a descriptor, a
// browser's file, memory. The engine never opens anything itself; each front end
// hands it its sources through this.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    // Reads up to `size` bytes into `to` and returns how many; 0 only at the end.
    // Throws an Error that names the source when the read fails.
    virtual std::size_t read(char *to, std::size_t size) = 0;

    // Goes back to the source's start, for a second reading; throws an Error that
    // names the source when it cannot (a pipe). Only a source whose encoding is
    // judged from its text is ever read twice.
    virtual void rewind() = 0;

    // The source's size in bytes, or 0 where it is not known (a pipe; some of
    // /proc's files). Used for progress and for judging an encoding early.
    virtual std::int64_t size() const = 0;
};

} // namespace vellomar
