#pragma once

#include <cstddef>
#include <cstdint>

namespace vellomar {

// What the decode layer runs on the active processor tier (core/base/Platform.h),
// chosen in one place. See Utf8.h and Utf16.h for what each does.
struct DecodeKernels
{
    const char *(*validUtf8Prefix)(const char *p, const char *end, bool &invalid, std::int64_t &multiByte);
    char *(*utf16ToUtf8)(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out);
};

const DecodeKernels &decodeKernels();

} // namespace vellomar
