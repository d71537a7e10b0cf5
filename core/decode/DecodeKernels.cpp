#include "core/decode/DecodeKernels.h"

#include "core/base/Platform.h"
#include "core/decode/Utf8.h"

namespace vellomar {

namespace detail {
// The portable UTF-16 code, in Utf16.cpp, and the vector tiers: SSE2 in
// Utf8.cpp (UTF-16 has no SSE2 tier: it needs a byte shuffle), AVX2 in Utf8Avx2.cpp
// and Utf16Avx2.cpp.
char *utf16ToUtf8Portable(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out);
#if defined(VELLOMAR_X86)
const char *validUtf8PrefixSse2(const char *p, const char *end, bool &invalid, std::int64_t &multiByte);
const char *validUtf8PrefixAvx2(const char *p, const char *end, bool &invalid, std::int64_t &multiByte);
char *utf16ToUtf8Avx2(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out);
#endif
} // namespace detail

const DecodeKernels &decodeKernels()
{
    static constexpr DecodeKernels ByTier[]
        = { {detail::validUtf8PrefixPortable, detail::utf16ToUtf8Portable},
#if defined(VELLOMAR_X86)
            {detail::validUtf8PrefixSse2, detail::utf16ToUtf8Portable},
            {detail::validUtf8PrefixAvx2, detail::utf16ToUtf8Avx2},
#endif
          };
    return ofActiveTier(ByTier);
}

} // namespace vellomar
