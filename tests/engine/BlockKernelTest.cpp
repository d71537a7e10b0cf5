#include "core/cut/BlockKernel.h"
#include "core/cut/ByteMasks.h"

#include <gtest/gtest.h>

using namespace vellomar;

namespace {

// The vector code finds the same kinds of bytes as the portable code, on every byte
// value in every position.
TEST(BlockCutter, VectorAndPortableCodeAgree)
{
#if defined(VELLOMAR_VECTORS)
    unsigned char block[64];
    for (int start = 0; start < 256; ++start) {
        for (int i = 0; i < 64; ++i)
            block[i] = static_cast<unsigned char>(start + i);
        EXPECT_EQ(detail::VectorKernel::classify(block), classifyBytesPortable(block)) << start;
    }
#else
    GTEST_SKIP() << "no vector code in this build";
#endif
}

} // namespace
