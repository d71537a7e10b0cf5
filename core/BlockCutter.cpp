#include "core/BlockKernel.h"

namespace vellomar {

#if defined(VELLOMAR_X86)
namespace detail {
// Built with AVX2, BMI2 and POPCNT, in BlockCutterAvx2.cpp.
void cutBlocksAvx2(CutState &state, const char *&from, const char *end, bool last, char *&out, const char *outEnd);
} // namespace detail
#endif

CutKernel cutKernel(bool portable)
{
    if (portable)
        return detail::cutBlocks<PortableKernel>;
#if defined(VELLOMAR_X86)
    static const bool avx2
        = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return avx2 ? detail::cutBlocksAvx2 : detail::cutBlocks<detail::VectorKernel>;
#else
    return detail::cutBlocks<PortableKernel>;
#endif
}

} // namespace vellomar
