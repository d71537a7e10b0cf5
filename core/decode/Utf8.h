#pragma once

#include <cstddef>
#include <cstdint>

namespace vellomar {

// The end of the longest prefix of [p, end) made of whole, valid UTF-8 sequences
// (no overlongs, no surrogates, nothing above U+10FFFF). `invalid` tells whether the
// scan stopped at a bad sequence rather than at a sequence cut off by `end`.
const char *validUtf8Prefix(const char *p, const char *end, bool &invalid);
// The same, counting into `multiByte` the sequences of two bytes or more in it.
const char *validUtf8Prefix(const char *p, const char *end, bool &invalid, std::int64_t &multiByte);

// What reading UTF-8 with its faults replaced found so far.
struct Utf8Faults
{
    std::int64_t invalid = 0;   // sequences replaced by U+FFFD
    std::int64_t multiByte = 0; // valid sequences of two bytes or more
    bool cutOffAtEnd = false;   // one of the invalid ones is a sequence cut off by the end of the input
};

// Copies the UTF-8 in [p, end) to `out`, which has room for 3 × (end - p) bytes,
// with each invalid sequence replaced by U+FFFD (one for each maximal subpart, as
// Unicode and the web's decoders count them), and counts into `faults`. Returns
// where the copy stopped: at a sequence cut off by `end`, which waits for more
// input, or at `end` when `last`, that sequence replaced too. `out` is moved past
// what was written.
const char *replaceInvalidUtf8(const char *p, const char *end, bool last, char *&out, Utf8Faults &faults);

// The sequences of two bytes or more that start in [p, end), valid UTF-8.
std::int64_t countMultiByteSequences(const char *p, const char *end);

namespace detail {
// The check in plain code, which every processor runs, and byte by byte from the
// start, where the faster checks look closer.
const char *validUtf8PrefixPortable(const char *p, const char *end, bool &invalid, std::int64_t &multiByte);
const char *exactUtf8Prefix(const char *p, const char *end, bool &invalid);
} // namespace detail

} // namespace vellomar
