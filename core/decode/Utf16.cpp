#include "core/decode/Utf16.h"

#include "core/decode/DecodeKernels.h"
#include "core/decode/Utf16Kernel.h"

namespace vellomar {

namespace detail {
char *utf16ToUtf8Portable(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return littleEndian ? convertUnits<true, false>(b, count, out) : convertUnits<false, false>(b, count, out);
}

#if defined(VELLOMAR_WASM_SIMD)
// The SIMD128 tier, from Utf16Kernel.h. (x86-64's SSE2 has no byte shuffle: its tier
// runs the portable code, its AVX2 tier is in Utf16Avx2.cpp.)
char *utf16ToUtf8Vector128(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return littleEndian ? convertUnits<true, true>(b, count, out) : convertUnits<false, true>(b, count, out);
}
#endif
} // namespace detail

// A converter of the general kind goes a unit at a time, after a byte-swapped copy
// for the order it does not take; this takes the bytes as they come.
char *utf16ToUtf8(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out)
{
    return decodeKernels().utf16ToUtf8(bytes, count, littleEndian, out);
}

} // namespace vellomar
