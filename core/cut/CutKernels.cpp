#include "core/cut/CutKernels.h"

#include "core/base/Platform.h"
#include "core/cut/BlockKernel.h"

namespace vellomar {

#if defined(VELLOMAR_X86)
namespace detail {
// Built with AVX2, BMI2 and POPCNT, in BlockCutterAvx2.cpp.
void cutBlocksAvx2(CutState &state, const char *&from, const char *end, bool last, char *&out, const char *outEnd);
} // namespace detail
#endif

const CutKernels &cutKernels()
{
    static constexpr CutKernels ByTier[]
        = { {detail::cutBlocks<PortableKernel>, false},
#if defined(VELLOMAR_X86)
            {detail::cutBlocks<detail::VectorKernel>, true},
            {detail::cutBlocksAvx2, true},
#endif
          };
    return ofActiveTier(ByTier);
}

} // namespace vellomar
