#include "core/BlockKernel.h"

namespace vellomar {

#if defined(VELLOMAR_X86)
namespace detail {
// Built with AVX2, BMI2 and POPCNT, in BlockCutterAvx2.cpp.
void cutBlocksAvx2(CutState &state, const char *&from, const char *end, bool last, char *&out, const char *outEnd);
void countBlocksAvx2(CutState &state, const char *from, const char *end);
} // namespace detail

namespace {
bool hasAvx2()
{
    static const bool avx2
        = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return avx2;
}
} // namespace
#endif

CutKernel cutKernel(bool portable)
{
    if (portable)
        return detail::cutBlocks<PortableKernel>;
#if defined(VELLOMAR_X86)
    return hasAvx2() ? detail::cutBlocksAvx2 : detail::cutBlocks<detail::VectorKernel>;
#else
    return detail::cutBlocks<PortableKernel>;
#endif
}

CountKernel countKernel(bool portable)
{
    if (portable)
        return detail::countBlocks<PortableKernel>;
#if defined(VELLOMAR_X86)
    return hasAvx2() ? detail::countBlocksAvx2 : detail::countBlocks<detail::VectorKernel>;
#else
    return detail::countBlocks<PortableKernel>;
#endif
}

} // namespace vellomar
