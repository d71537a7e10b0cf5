// A build without ICU has no measured cutter: the rules it follows are refused.

#include "core/base/Messages.h"
#include "core/cut/MeasuredCutter.h"

namespace vellomar {

struct MeasuredCutter::Segmenter
{
};

MeasuredCutter::MeasuredCutter(int width, const CutRule &rule)
    : m_width(width)
    , m_rule(rule)
    , m_marks(0)
{
    throw Error(messages::ruleNeedsIcu());
}

MeasuredCutter::~MeasuredCutter() = default;

bool MeasuredCutter::available()
{
    return false;
}

std::ptrdiff_t MeasuredCutter::take(const char *, const char *)
{
    return 0;
}

std::ptrdiff_t MeasuredCutter::end()
{
    return 0;
}

} // namespace vellomar
