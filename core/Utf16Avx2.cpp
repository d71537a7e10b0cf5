// Built with -mavx2 -mbmi2 -mpopcnt; used only where the processor has them.
#include "core/Utf16Kernel.h"

namespace vellomar::detail {

char *utf16ToUtf8Avx2(const char *bytes, qsizetype count, bool littleEndian, char *out)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return littleEndian ? convertUnits<true>(b, count, out) : convertUnits<false>(b, count, out);
}

} // namespace vellomar::detail
