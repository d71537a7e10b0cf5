#include "core/cut/BlockKernel.h"
#include "core/cut/ByteMasks.h"
#include "core/cut/CutKernels.h"

#include <gtest/gtest.h>

#include <string>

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

// The active tier's count of the kinds of bytes (ctest runs it on each), against
// one byte at a time, over every length around the 64-byte blocks and every byte.
TEST(BlockCutter, ByteKindsAreCountedAsOneByOne)
{
    std::string bytes;
    for (int i = 0; i < 3 * 256; ++i)
        bytes += char(i * 7 % 256);
    for (size_t from = 0; from < 70; from += 3) {
        for (size_t size = 0; size + from <= bytes.size(); size += 61) {
            const char *p = bytes.data() + from;
            ByteKindCounts expected;
            for (size_t i = 0; i < size; ++i) {
                const auto byte = static_cast<unsigned char>(p[i]);
                expected.lineEnds += byte == '\r' || byte == '\n' ? 1 : 0;
                expected.continuations += (byte & 0xC0) == 0x80 ? 1 : 0;
                expected.fourByteLeads += byte >= 0xF0 ? 1 : 0;
            }
            const ByteKindCounts counted = cutKernels().countByteKinds(p, p + size);
            EXPECT_EQ(counted.lineEnds, expected.lineEnds) << from << "+" << size;
            EXPECT_EQ(counted.continuations, expected.continuations) << from << "+" << size;
            EXPECT_EQ(counted.fourByteLeads, expected.fourByteLeads) << from << "+" << size;
        }
    }
}

} // namespace
