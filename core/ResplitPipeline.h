#pragma once

#include "core/LineCutter.h"
#include "core/LineScanner.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace vellomar {

struct ResplitSummary
{
    std::int64_t records = 0;           // lines of the source
    std::int64_t pieces = 0;            // lines of the result
    std::int64_t replacedSequences = 0; // invalid UTF-8 sequences of the source read as U+FFFD
};

// Source lines in, result lines out: line breaks go, the rest is cut into pieces of
// `width` and written to `out`, a ResultWriter or anything with its write(),
// writeLine(), endLine() and discard().
template <typename Out>
class ResplitPipeline
{
public:
    ResplitPipeline(int width, Out &out)
        : m_cutter(width)
        , m_sink{out}
    {
    }

    // The stretch's lines are first gathered into one run, so that the cutter goes
    // through it in one go rather than line by line.
    void feed(const char *p, const char *end)
    {
        if (m_gathered.size() < size_t(end - p))
            m_gathered.resize(size_t(end - p));
        char *out = m_gathered.data();
        m_scanner.feed(
            p, end,
            [&out](const char *text, qsizetype n) {
                std::memcpy(out, text, size_t(n));
                out += n;
            },
            [] {});
        m_cutter.feed(m_gathered.data(), out, m_sink);
    }

    ResplitSummary finish()
    {
        if (!m_cutter.finish(m_sink))
            m_sink.out.discard();
        return {m_scanner.recordCount(), m_cutter.pieceCount()};
    }

private:
    struct Sink
    {
        Out &out;
        void text(const char *p, qsizetype n) { out.write(p, n); }
        void endPiece() { out.endLine(); }
        void piece(const char *p, qsizetype n) { out.writeLine(p, n); }
    };

    LineScanner m_scanner;
    LineCutter m_cutter;
    Sink m_sink;
    std::vector<char> m_gathered;
};

} // namespace vellomar
