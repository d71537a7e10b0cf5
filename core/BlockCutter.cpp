/*
 * Picks the block cutting routine when the program runs: the AVX2 build where the processor
 * supports it, other vector code on the remaining x86-64 machines, and plain code elsewhere or on
 * request.
 */
#include "core/BlockKernel.h"

namespace vellomar {

#if defined(VELLOMAR_X86)
namespace detail {
// Built with AVX2, BMI2 and POPCNT, in BlockCutterAvx2.cpp.
void cutBlocksAvx2(CutState &state, const char *&from, const char *end, bool last, char *&out, const char *outEnd);
} // namespace detail

namespace {
bool hasAvx2()
{
    // Asked once and remembered; all three are needed, since the AVX2 build may use instructions
    // from each.
    static const bool avx2
        = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return avx2;
}
} // namespace
#endif

CutKernel cutKernel([[maybe_unused]] bool portable)
{
#if defined(VELLOMAR_X86)
    if (!portable)
        return hasAvx2() ? detail::cutBlocksAvx2 : detail::cutBlocks<detail::VectorKernel>;
#endif
    return detail::cutBlocks<PortableKernel>;
}

} // namespace vellomar
