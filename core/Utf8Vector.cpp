// Built with the SSE2 of every x86-64 processor.
#include "core/Utf8Kernel.h"

namespace vellomar::detail {

const char *validUtf8PrefixSse2(const char *p, const char *end, bool &invalid, qint64 &multiByte)
{
    return validPrefix(p, end, invalid, multiByte);
}

} // namespace vellomar::detail
