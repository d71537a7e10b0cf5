// The AVX2 tier of the cut layer's kernels: built with -mavx2 -mbmi2 -mpopcnt, used
// only where bestTier() finds them.
#include "core/cut/BlockKernel.h"
#include "core/cut/LineStartKernel.h"

#if defined(VELLOMAR_X86)
#if !defined(__AVX2__) || !defined(__BMI2__) || !defined(__POPCNT__)
#error "built without the instruction sets that bestTier() checks for"
#endif

namespace vellomar::detail {

void cutBlocksAvx2(CutState &state, const char *&from, const char *end, bool last, char *&out, const char *outEnd)
{
    cutBlocks<VectorKernel>(state, from, end, last, out, outEnd);
}

LineStart scanLineStartsAvx2(const char *p, const char *end, LookAt look, std::int64_t &breaks)
{
    return scanLineStarts(p, end, look, breaks);
}

ByteKindCounts countByteKindsAvx2(const char *p, const char *end)
{
    return countByteKinds<VectorKernel>(p, end);
}

} // namespace vellomar::detail
#endif
