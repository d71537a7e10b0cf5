/*
 * Gathers the cut layer's kernels into one table, a row per tier, and hands out the active tier's
 * row.
 */
#include "core/cut/CutKernels.h"

#include "core/base/Platform.h"
#include "core/cut/BlockKernel.h"
#include "core/cut/LineStartKernel.h"

namespace vellomar {

#if defined(VELLOMAR_X86)
namespace detail {
// Built with AVX2, BMI2 and POPCNT, in BlockCutterAvx2.cpp.
void cutBlocksAvx2(CutState &state, const char *&from, const char *end, bool last, char *&out, const char *outEnd);
LineStart scanLineStartsAvx2(const char *p, const char *end, LookAt look, std::int64_t &breaks);
ByteKindCounts countByteKindsAvx2(const char *p, const char *end);
} // namespace detail
#endif

const CutKernels &cutKernels()
{
    // Rows must follow the order of Tier, whose value is the index: Avx2 is 2, the third row. The
    // portable row's line-start scan is null.
    static constexpr CutKernels ByTier[]
        = { {detail::cutBlocks<PortableKernel>, false, nullptr, detail::countByteKinds<PortableKernel>},
#if defined(VELLOMAR_VECTORS)
            {detail::cutBlocks<detail::VectorKernel>, true, detail::scanLineStarts,
             detail::countByteKinds<detail::VectorKernel>},
#endif
#if defined(VELLOMAR_X86)
            {detail::cutBlocksAvx2, true, detail::scanLineStartsAvx2, detail::countByteKindsAvx2},
#endif
          };
    // The row is static, so the reference stays valid, but a later useTier() does not change it.
    return ofActiveTier(ByTier);
}

} // namespace vellomar
