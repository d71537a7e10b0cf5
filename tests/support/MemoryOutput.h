#pragma once

#include "core/pipeline/ResultSink.h"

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

// The same for a front end's ResultSink, in blocks of at most `block` bytes as the
// sink asks, so that a test can have them small.
struct MemorySink final : vellomar::ResultSink
{
    explicit MemorySink(std::size_t blockBytes = std::size_t(1) << 20)
        : block(blockBytes)
    {
    }
    void write(std::string_view written) override
    {
        ++blocks;
        bytes.append(written);
    }
    void discard() override { bytes.clear(); }
    std::size_t blockSize() const override { return block; }

    std::size_t block;
    std::string bytes;
    int blocks = 0;
};
