#pragma once

#include "core/cut/CutKernels.h"
#include "core/cut/CutRule.h"
#include "core/cut/LineScanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace vellomar {

// Splits a text of valid UTF-8, handed over in any number of stretches of whole
// characters, into the paragraphs of a CutRule (ParagraphMode), for a cutter that
// cuts each on its own. Lines end as LineScanner has them. A line is blank when it
// holds nothing but characters up to U+0020 and U+3000; outside Join, each blank
// line ends the paragraph under way and is written as one empty line, where it stands.
// With an indent, a paragraph's leading U+0020, U+0009 and U+3000 go and that many
// U+3000 come before its first character.
//
// What it finds goes to a Sink:
//   text(p, end)    more of the paragraph under way; its line breaks go, as the
//                   cutters drop them, so the text of lines that continue a
//                   paragraph goes in one stretch
//   endParagraph()  the paragraph under way ends
//   emptyLine()     a blank line, between paragraphs
// Only a paragraph's text reaches text(), and only once a character of it proved its
// line not blank; so the cutter sees a blank text as blank.
//
// The blanks that start a line wait until the line proves blank or not: in memory
// up to HeldInMemory bytes, past that in a temporary file, so that memory stays
// bounded whatever the text.
class ParagraphSplitter
{
public:
    // With `cutterEndsLines`, in Lines without an indent, the cutter ends a piece at
    // each break itself (BlockCutter::setBreaksEndPieces): the lines go to it in
    // runs, as in Blank, and only blank lines are looked at here.
    explicit ParagraphSplitter(const CutRule &rule, bool cutterEndsLines = false);
    ~ParagraphSplitter();
    ParagraphSplitter(const ParagraphSplitter &) = delete;
    ParagraphSplitter &operator=(const ParagraphSplitter &) = delete;

    static constexpr std::size_t HeldInMemory = std::size_t(1) << 20;

    template <typename Sink>
    void feed(const char *p, const char *end, Sink &sink);

    // Ends the text: a last line of blanks is a blank line.
    template <typename Sink>
    void finish(Sink &sink)
    {
        if (m_state == State::Blanks) {
            dropHeld();
            if (m_mode != ParagraphMode::Join)
                blankLine(sink);
        }
        m_state = State::LineStart;
    }

    // The lines of the text: the breaks, and a last line without one.
    std::int64_t recordCount() const { return m_breaks + (m_lineOpen ? 1 : 0); }

private:
    enum class State {
        LineStart, // nothing of the line seen yet
        Blanks,    // in the blanks that start a line: whether it is blank is not known yet
        Text,      // in a line that is not blank, after its first character of text
    };

    static bool isBreak(unsigned char b) { return b == '\r' || b == '\n'; }
    static bool isIdeographicSpace(const char *p) { return p[0] == '\xE3' && p[1] == '\x80' && p[2] == '\x80'; }
    // The bytes of the blank character at `p`, or 0 when it starts text.
    static int blankLength(const char *p)
    {
        if (static_cast<unsigned char>(*p) <= BlankAtMost)
            return 1;
        return isIdeographicSpace(p) ? 3 : 0;
    }
    // U+0020, U+0009 and U+3000: an indent.
    static bool isIndentCharacter(const char *p) { return *p == ' ' || *p == '\t' || isIdeographicSpace(p); }

    bool startsParagraph(bool indented) const
    {
        switch (m_mode) {
        case ParagraphMode::Lines:
            return true;
        case ParagraphMode::Indent:
            return indented || !m_paragraphOpen;
        case ParagraphMode::Join:
        case ParagraphMode::Blank:
            break;
        }
        return !m_paragraphOpen;
    }

    // Past the line break at `brk`; a CR LF split between two stretches is one break.
    const char *passBreak(const char *brk, const char *end)
    {
        ++m_breaks;
        m_lineOpen = false;
        const char *p = brk + 1;
        if (*brk == '\r') {
            if (p == end)
                m_afterCr = true;
            else if (*p == '\n')
                ++p;
        }
        return p;
    }

    // Whether a line that starts with `b` may change the paragraph: outside Lines,
    // one that starts with text continues it.
    bool looksAtLine(unsigned char b) const { return m_mode == ParagraphMode::Lines || b <= BlankAtMost || b == 0xE3; }
    // Passes the text of a line under way and of the lines after it that
    // looksAtLine() lets by, counting their breaks: up to the start of the next line
    // it looks at, which it returns in the state LineStart, or to `end`.
    const char *passText(const char *p, const char *end);

    template <typename Sink>
    void beginParagraph(Sink &sink)
    {
        if (m_paragraphOpen)
            sink.endParagraph();
        m_paragraphOpen = true;
        if (m_rule.indent > 0)
            sink.text(m_indent.data(), m_indent.data() + m_indent.size());
    }

    template <typename Sink>
    void blankLine(Sink &sink)
    {
        if (m_paragraphOpen)
            sink.endParagraph();
        m_paragraphOpen = false;
        sink.emptyLine();
    }

    bool holds() const { return !m_held.empty() || m_spill; }
    void hold(const char *p, const char *end);
    void dropHeld();
    // Hands what is held to `text` in stretches of whole characters.
    void releaseHeld(void (*text)(void *, const char *, const char *), void *sink);
    template <typename Sink>
    void releaseHeld(Sink &sink)
    {
        releaseHeld([](void *s, const char *p, const char *end) { static_cast<Sink *>(s)->text(p, end); }, &sink);
    }

    struct CloseFile
    {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };

    const CutRule m_rule;
    const ParagraphMode m_mode; // how lines are looked at here
    const std::string m_indent; // the U+3000 put before a paragraph
    const bool m_vector = cutKernels().vectorSearch;
    const LineStartScan m_lineStarts = cutKernels().lineStarts;
    State m_state = State::LineStart;
    bool m_paragraphOpen = false;
    bool m_startsParagraph = false; // of the line in Blanks, should it prove not blank
    bool m_stripping = false;       // dropping the indent of a paragraph's first line
    bool m_afterCr = false;
    bool m_lineOpen = false;
    std::int64_t m_breaks = 0;
    std::string m_held; // blanks kept from an earlier stretch
    std::unique_ptr<std::FILE, CloseFile> m_spill;
};

template <typename Sink>
void ParagraphSplitter::feed(const char *p, const char *end, Sink &sink)
{
    if (m_afterCr && p != end) {
        m_afterCr = false;
        if (*p == '\n')
            ++p;
    }
    const bool join = m_mode == ParagraphMode::Join;
    // The paragraph's text from `run` on is not handed over yet: lines that continue
    // a paragraph go with it, breaks and all.
    const char *run = m_state == State::Text ? p : nullptr;
    const char *lineStart = p;
    // From where the blanks under way are kept; none yet while an indent is dropped.
    const char *kept = m_state == State::Blanks && !m_stripping ? p : nullptr;
    const auto handOver = [&](const char *to) {
        if (run != nullptr && run != to)
            sink.text(run, to);
        run = nullptr;
    };
    while (p != end) {
        if (m_state == State::Text) {
            p = passText(p, end);
            continue;
        }
        if (m_state == State::LineStart) {
            lineStart = p;
            if (isBreak(static_cast<unsigned char>(*p))) { // an empty line
                handOver(p);
                p = passBreak(p, end);
                if (!join)
                    blankLine(sink);
                continue;
            }
            m_lineOpen = true;
            if (blankLength(p) == 0) {
                if (startsParagraph(false)) {
                    handOver(p);
                    beginParagraph(sink);
                    run = p;
                } else if (run == nullptr) {
                    run = p;
                }
                m_state = State::Text;
                continue;
            }
            m_startsParagraph = startsParagraph(isIndentCharacter(p));
            m_stripping = m_startsParagraph && m_rule.indent != KeepIndent;
            kept = m_stripping ? nullptr : p;
            m_state = State::Blanks;
        }
        // The blanks that start a line; in Join, those that start the text, over lines.
        int length = 0;
        while (p != end) {
            if (join && isBreak(static_cast<unsigned char>(*p))) {
                p = passBreak(p, end);
                continue;
            }
            length = isBreak(static_cast<unsigned char>(*p)) ? 0 : blankLength(p);
            if (length == 0)
                break;
            if (m_stripping && !isIndentCharacter(p)) {
                m_stripping = false;
                kept = p;
            }
            m_lineOpen = true;
            p += length;
        }
        if (p == end)
            break;
        if (isBreak(static_cast<unsigned char>(*p))) { // a blank line
            handOver(lineStart);
            dropHeld();
            p = passBreak(p, end);
            blankLine(sink);
            m_state = State::LineStart;
            continue;
        }
        // Text: the line is not blank.
        if (m_startsParagraph) {
            handOver(lineStart);
            beginParagraph(sink);
            releaseHeld(sink);
            run = kept != nullptr ? kept : p;
        } else {
            if (holds()) {
                handOver(lineStart);
                releaseHeld(sink);
            }
            if (run == nullptr)
                run = kept;
        }
        m_stripping = false;
        m_state = State::Text;
    }
    if (m_state == State::Blanks) {
        handOver(lineStart);
        if (kept != nullptr)
            hold(kept, end);
    } else {
        handOver(end);
    }
}

} // namespace vellomar
