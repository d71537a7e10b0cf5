// Built with -mavx2 -mbmi2 -mpopcnt; used only where the processor has them.
#include "core/Utf8Kernel.h"

namespace vellomar::detail {

const char *validUtf8PrefixAvx2(const char *p, const char *end, bool &invalid, qint64 &multiByte)
{
    return validPrefix(p, end, invalid, multiByte);
}

} // namespace vellomar::detail
