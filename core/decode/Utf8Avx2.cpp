// The AVX2 tier: built with -mavx2 -mbmi2 -mpopcnt, used only where bestTier() finds them.
#include "core/base/Platform.h"

#if defined(VELLOMAR_X86)
#if !defined(__AVX2__) || !defined(__BMI2__) || !defined(__POPCNT__)
#error "built without the instruction sets that bestTier() checks for"
#endif

#include "core/decode/Utf8Kernel.h"

namespace vellomar::detail {

const char *validUtf8PrefixAvx2(const char *p, const char *end, bool &invalid, std::int64_t &multiByte)
{
    return validUtf8PrefixVector(p, end, invalid, multiByte);
}

} // namespace vellomar::detail
#endif
