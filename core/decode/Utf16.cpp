#include "core/decode/Utf16.h"

#include "core/decode/DecodeKernels.h"
#include "core/decode/Utf16Kernel.h"

namespace vellomar {

namespace detail {
char *utf16ToUtf8Portable(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return littleEndian ? convertUnits<true>(b, count, out) : convertUnits<false>(b, count, out);
}
} // namespace detail

// A converter of the general kind goes a unit at a time, after a byte-swapped copy
// for the order it does not take; this takes the bytes as they come.
char *utf16ToUtf8(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out)
{
    return decodeKernels().utf16ToUtf8(bytes, count, littleEndian, out);
}

} // namespace vellomar
