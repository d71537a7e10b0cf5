/*
 * Moves a splitter through the text of a paragraph and keeps the blanks whose line is still
 * undecided. Blanks gather in a string and move to a temporary file once they outgrow it; they are
 * then either dropped or replayed to the sink in their original order. Passing text updates the
 * break count and the open-line flag, from which the record count comes.
 */
#include "core/cut/Paragraphs.h"

#include "core/base/Messages.h"
#include "core/base/Utf8Bytes.h"

#include <cerrno>
#include <cstring>

namespace vellomar {

namespace {

std::string indentOf(int count)
{
    std::string indent;
    for (int i = 0; i < count; ++i)
        indent += "\u3000";
    return indent;
}

[[noreturn]] void failToHold(int error)
{
    throw Error(messages::cannotHoldBlanks(std::strerror(error)));
}

} // namespace

const char *ParagraphSplitter::passText(const char *p, const char *end)
{
    const bool join = m_mode == ParagraphMode::Join;
    // Lines looks at every line: the next break is all there is to find.
    if (m_lineStarts && m_mode != ParagraphMode::Lines) {
        const LineStart scanned = m_lineStarts(p, end, join ? LookAt::NoLine : LookAt::BlankStart, m_breaks);
        if (scanned.at != p)
            m_lineOpen = true;
        if (scanned.found) {
            m_lineOpen = false;
            m_state = State::LineStart;
            return scanned.at;
        }
        p = scanned.at;
    }
    // Also finishes what the scan above left over. After a break at the end of the stretch the
    // next byte is unknown, so outside Join the state goes back to LineStart and the next feed
    // decides.
    while (p != end) {
        const char *brk = detail::findLineBreak(p, end, m_vector);
        if (brk != p)
            m_lineOpen = true;
        if (brk == end)
            break;
        p = passBreak(brk, end);
        if (!join && (p == end || looksAtLine(static_cast<unsigned char>(*p)))) {
            m_state = State::LineStart;
            return p;
        }
    }
    return end;
}

ParagraphSplitter::ParagraphSplitter(const CutRule &rule, bool cutterEndsLines)
    : m_rule(rule)
    , m_mode(cutterEndsLines ? ParagraphMode::Blank : rule.paragraphs)
    , m_indent(indentOf(rule.indent))
{
}

ParagraphSplitter::~ParagraphSplitter() = default;

void ParagraphSplitter::hold(const char *p, const char *end)
{
    const auto size = std::size_t(end - p);
    // Once a file exists, even a short stretch goes to it, or the blanks would come back out of
    // order.
    if (!m_spill && m_held.size() + size <= HeldInMemory) {
        m_held.append(p, size);
        return;
    }
    if (!m_spill) {
        m_spill.reset(std::tmpfile());
        if (!m_spill)
            failToHold(errno);
        if (std::fwrite(m_held.data(), 1, m_held.size(), m_spill.get()) != m_held.size())
            failToHold(errno);
        m_held.clear();
        m_held.shrink_to_fit();
    }
    if (std::fwrite(p, 1, size, m_spill.get()) != size)
        failToHold(errno);
}

void ParagraphSplitter::dropHeld()
{
    m_held.clear();
    // Closing the file also deletes it, as tmpfile() made it.
    m_spill.reset();
}

void ParagraphSplitter::releaseHeld(void (*text)(void *, const char *, const char *), void *sink)
{
    if (!m_held.empty())
        text(sink, m_held.data(), m_held.data() + m_held.size());
    m_held.clear();
    if (!m_spill)
        return;
    std::FILE *file = m_spill.get();
    // A stream open for update must be flushed or repositioned between writing and reading.
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0)
        failToHold(errno);
    // Read back in slices that end between characters; a character split by a read
    // goes with the next.
    std::string slice(std::size_t(1) << 16, '\0');
    std::size_t carried = 0;
    for (;;) {
        const std::size_t got = std::fread(slice.data() + carried, 1, slice.size() - carried, file);
        if (got == 0) {
            if (std::ferror(file))
                failToHold(errno);
            break;
        }
        const char *begin = slice.data();
        const char *end = begin + carried + got;
        const char *whole = wholeSequencesEnd(begin, end);
        if (whole != begin)
            text(sink, begin, whole);
        // If a read ends after two of the three bytes of U+3000, those two move to the front and
        // the next read fills in from offset 2.
        carried = std::size_t(end - whole);
        std::memmove(slice.data(), whole, carried);
    }
    m_spill.reset();
}

} // namespace vellomar
