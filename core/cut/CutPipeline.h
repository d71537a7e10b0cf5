#pragma once

#include "core/cut/BlockCutter.h"
#include "core/cut/CutOutput.h"
#include "core/cut/CutRule.h"
#include "core/cut/CutSummary.h"
#include "core/cut/MeasuredCutter.h"
#include "core/cut/Paragraphs.h"

#include <cstdint>
#include <optional>

namespace vellomar {

// Source text in, result lines out: line breaks go, the rest is cut into pieces of
// `width` by `rule` and written to `out`, the whole text as one run or, by the rule,
// paragraph by paragraph. A consumer for decodeSource().
template <CutOutput Out>
class CutPipeline
{
public:
    CutPipeline(int width, Out &out, const CutRule &rule = {})
        : m_cutter(width, rule.count == CountBy::Chars ? CountBy::Chars : CountBy::Units)
        , m_out(out)
    {
        if (!BlockCutter::cuts(rule))
            m_measured.emplace(width, rule);
        if (rule.keepsParagraphs()) {
            // Each line a paragraph of its own, as they come: the block cutter ends
            // the pieces at the breaks.
            const bool cutterEndsLines
                = !m_measured && rule.paragraphs == ParagraphMode::Lines && rule.indent == KeepIndent;
            m_cutter.setBreaksEndPieces(cutterEndsLines);
            m_paragraphs.emplace(rule, cutterEndsLines);
        }
    }

    void feed(const char *p, const char *end)
    {
        if (m_paragraphs)
            m_paragraphs->feed(p, end, *this);
        else
            text(p, end);
    }

    CutSummary finish()
    {
        if (m_paragraphs)
            m_paragraphs->finish(*this);
        const bool nonBlank = m_measured ? m_measured->finish(m_out) : m_cutter.finish(m_out);
        if (!nonBlank)
            m_out.discard();
        CutSummary summary = m_measured ? CutSummary{m_measured->recordCount(), m_measured->pieceCount()}
                                        : CutSummary{m_cutter.recordCount(), m_cutter.pieceCount()};
        if (m_paragraphs)
            summary.records = m_paragraphs->recordCount();
        return summary;
    }

private:
    friend class ParagraphSplitter; // hands over the paragraphs

    void text(const char *p, const char *end)
    {
        if (m_measured)
            m_measured->feed(p, end, m_out);
        else
            m_cutter.feed(p, end, m_out);
    }
    void endParagraph() { m_measured ? m_measured->endParagraph(m_out) : m_cutter.endParagraph(m_out); }
    void emptyLine() { m_measured ? m_measured->emptyLine(m_out) : m_cutter.emptyLine(m_out); }

    BlockCutter m_cutter;
    std::optional<MeasuredCutter> m_measured; // for the rules the block cutter does not follow
    std::optional<ParagraphSplitter> m_paragraphs;
    Out &m_out;
};

} // namespace vellomar
