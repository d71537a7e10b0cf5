#pragma once

#include "core/BlockCutter.h"

#include <cstdint>

namespace vellomar {

struct ResplitSummary
{
    std::int64_t records = 0;           // lines of the source
    std::int64_t pieces = 0;            // lines of the result
    std::int64_t replacedSequences = 0; // invalid UTF-8 sequences of the source read as U+FFFD
};

// Source text in, result lines out: line breaks go, the rest is cut into pieces of
// `width` and written to `out`, a ResultWriter or anything with its reserve(),
// advance() and discard().
template <typename Out>
class ResplitPipeline
{
public:
    ResplitPipeline(int width, Out &out)
        : m_cutter(width)
        , m_out(out)
    {
    }

    void feed(const char *p, const char *end) { m_cutter.feed(p, end, m_out); }

    ResplitSummary finish()
    {
        if (!m_cutter.finish(m_out))
            m_out.discard();
        return {m_cutter.recordCount(), m_cutter.pieceCount()};
    }

private:
    BlockCutter m_cutter;
    Out &m_out;
};

} // namespace vellomar
