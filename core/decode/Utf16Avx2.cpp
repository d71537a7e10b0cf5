// The AVX2 tier: built with -mavx2 -mbmi2 -mpopcnt, used only where bestTier() finds them.
#include "core/base/Platform.h"

#if defined(VELLOMAR_X86)
#if !defined(__AVX2__) || !defined(__BMI2__) || !defined(__POPCNT__)
#error "built without the instruction sets that bestTier() checks for"
#endif

#include "core/decode/Utf16Kernel.h"

namespace vellomar::detail {

char *utf16ToUtf8Avx2(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return littleEndian ? convertUnits<true, true>(b, count, out) : convertUnits<false, true>(b, count, out);
}

} // namespace vellomar::detail
#endif
