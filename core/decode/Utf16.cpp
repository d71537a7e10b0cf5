#include "core/decode/Utf16.h"

#include "core/base/Platform.h"
#include "core/decode/Utf16Kernel.h"

namespace vellomar {

#if defined(VELLOMAR_X86)
namespace detail {
// The AVX2 tier (with SSSE3's shuffle), in Utf16Avx2.cpp.
char *utf16ToUtf8Avx2(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out);
} // namespace detail
#endif

// Qt's converter asks for a QStringView, so a byte-swapped copy first, and then
// goes a unit at a time through its general code; this takes the bytes as they
// come.
char *utf16ToUtf8(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out)
{
#if defined(VELLOMAR_X86)
    // The SSE2 tier has no byte shuffle, and runs the portable code.
    if (activeTier() == Tier::Avx2)
        return detail::utf16ToUtf8Avx2(bytes, count, littleEndian, out);
#endif
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return littleEndian ? detail::convertUnits<true>(b, count, out) : detail::convertUnits<false>(b, count, out);
}

} // namespace vellomar
