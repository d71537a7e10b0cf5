#include "core/decode/DecodeKernels.h"

#include "core/base/Platform.h"
#include "core/decode/Utf8.h"

namespace vellomar {

namespace detail {
// The portable UTF-16 code, in Utf16.cpp, and the vector tiers: 16-byte vectors in
// Utf8.cpp and, for SIMD128, Utf16.cpp (UTF-16 has no SSE2 tier: it needs a byte
// shuffle), AVX2 in Utf8Avx2.cpp and Utf16Avx2.cpp.
char *utf16ToUtf8Portable(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out);
#if defined(VELLOMAR_VECTORS)
const char *validUtf8PrefixVector128(const char *p, const char *end, bool &invalid, std::int64_t &multiByte);
#endif
#if defined(VELLOMAR_WASM_SIMD)
char *utf16ToUtf8Vector128(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out);
#endif
#if defined(VELLOMAR_X86)
const char *validUtf8PrefixAvx2(const char *p, const char *end, bool &invalid, std::int64_t &multiByte);
char *utf16ToUtf8Avx2(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out);
#endif
} // namespace detail

const DecodeKernels &decodeKernels()
{
    static constexpr DecodeKernels ByTier[]
        = { {detail::validUtf8PrefixPortable, detail::utf16ToUtf8Portable},
#if defined(VELLOMAR_X86)
            {detail::validUtf8PrefixVector128, detail::utf16ToUtf8Portable},
            {detail::validUtf8PrefixAvx2, detail::utf16ToUtf8Avx2},
#elif defined(VELLOMAR_WASM_SIMD)
            {detail::validUtf8PrefixVector128, detail::utf16ToUtf8Vector128},
#endif
          };
    return ofActiveTier(ByTier);
}

} // namespace vellomar
