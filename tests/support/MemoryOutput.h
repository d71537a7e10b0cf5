#pragma once

#include <cstddef>

#include <string>

// What a cutter hands over, kept whole in memory: a CutOutput for tests and fuzz
// targets.
struct MemoryOutput
{
    std::string bytes;
    std::string room;

    char *reserve(std::ptrdiff_t n)
    {
        room.resize(size_t(n));
        return room.data();
    }
    void advance(char *end) { bytes.append(room.data(), size_t(end - room.data())); }
    void textIsNotBlank() { }
    void discard() { bytes.clear(); }
};
