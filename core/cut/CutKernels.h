#pragma once

#include "core/cut/CutState.h"

namespace vellomar {

// What the cut layer runs on the active processor tier (core/base/Platform.h),
// chosen in one place.
struct CutKernels
{
    CutKernel cutBlocks;          // the block cutter's
    bool vectorSearch;            // line breaks and runs of ideographs looked for 16 or 64 bytes at a time
    LineStartScan lineStarts;     // the paragraph splitter's; none on the portable tier
    ByteKindCount countByteKinds; // for the room a result needs
};

const CutKernels &cutKernels();

} // namespace vellomar
