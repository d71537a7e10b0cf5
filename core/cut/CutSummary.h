#pragma once

#include <cstdint>

namespace vellomar {

// What a cut counted.
struct CutSummary
{
    std::int64_t records = 0;           // lines of the source
    std::int64_t pieces = 0;            // lines of the result
    std::int64_t replacedSequences = 0; // invalid UTF-8 sequences of the source read as U+FFFD
};

} // namespace vellomar
