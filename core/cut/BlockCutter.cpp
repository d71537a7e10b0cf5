#include "core/cut/BlockCutter.h"

#include "core/cut/BlockKernel.h"

namespace vellomar {

#if defined(VELLOMAR_X86)
namespace detail {
// Built with AVX2, BMI2 and POPCNT, in BlockCutterAvx2.cpp.
void cutBlocksAvx2(CutState &state, const char *&from, const char *end, bool last, char *&out, const char *outEnd);
} // namespace detail
#endif

CutKernel cutKernel()
{
    switch (activeTier()) {
#if defined(VELLOMAR_X86)
    case Tier::Avx2:
        return detail::cutBlocksAvx2;
    case Tier::Sse2:
        return detail::cutBlocks<detail::VectorKernel>;
#endif
    default:
        return detail::cutBlocks<PortableKernel>;
    }
}

} // namespace vellomar
