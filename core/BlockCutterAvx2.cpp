// Built with -mavx2 -mbmi2 -mpopcnt; used only where the processor has them.
#include "core/BlockKernel.h"

namespace vellomar::detail {

void cutBlocksAvx2(CutState &state, const char *&from, const char *end, bool last, char *&out, const char *outEnd)
{
    cutBlocks<VectorKernel>(state, from, end, last, out, outEnd);
}

} // namespace vellomar::detail
