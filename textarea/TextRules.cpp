/*
 * Reads and edits the text of a Scintilla view, which holds it in display pieces. Nothing about
 * the document is stored here: the methods ask the view anew and share only the reference to it,
 * so the view must outlive this object. One test, an LF with no CR before it, decides what a
 * display break is, and the Enter, Backspace and Delete handling, the line lookup and the
 * whole-line selection rest on it. Positions are byte offsets into the shown text, breaks
 * included, so they do not match offsets into what text() returns.
 */
#include "textarea/TextRules.h"

#include "textarea/DisplayPieces.h"

#include <limits>

namespace vellomar {

using scintilla::Message;

void *TextRules::createDocument() const
{
    // The component hands its documents out as integers.
    return reinterpret_cast<void *>( // NOLINT(performance-no-int-to-ptr)
        m_view.call(Message::CreateDocument, 0, scintilla::value::DocumentWithoutStyles));
}

void *TextRules::document() const
{
    return reinterpret_cast<void *>(m_view.call(Message::GetDocPointer)); // NOLINT(performance-no-int-to-ptr)
}

void TextRules::show(void *document) const
{
    // The document goes in first, as the encoding and line end settings below act on whichever
    // document is shown at the time.
    m_view.call(Message::SetDocPointer, 0, document);
    m_view.call(Message::SetCodePage, std::uintptr_t(scintilla::value::Utf8CodePage));
    m_view.call(Message::SetEolMode, std::uintptr_t(scintilla::value::CrLfLineEnds));
    m_view.call(Message::SetLineEndTypesAllowed, std::uintptr_t(scintilla::value::DefaultLineEndTypes));
    m_view.call(Message::SetUndoCollection, 1);
    // The scroll width grows with the widest line shown, and starts again with each
    // new text.
    m_view.call(Message::SetScrollWidth, 1);
}

TextRules::Parts TextRules::shownText() const
{
    // With 10 bytes and the gap at 4, the parts are bytes 0 to 4 and 4 to 10. With the gap at
    // either end, one part is empty and is not asked for.
    const std::intptr_t gap = m_view.call(Message::GetGapPosition);
    const std::intptr_t length = m_view.call(Message::GetLength);
    // Neither range crosses the gap, so the component moves nothing to give it.
    return {gap > 0 ? range(0, gap) : std::string_view(), length > gap ? range(gap, length - gap) : std::string_view()};
}

// The component moves its gap out of the range asked for, and hands out where the
// range is as an integer.
std::string_view TextRules::range(std::intptr_t start, std::intptr_t size) const
{
    const std::intptr_t pointer = m_view.call(Message::GetRangePointer, std::uintptr_t(start), size);
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return {reinterpret_cast<const char *>(pointer), std::size_t(size)};
}

std::string TextRules::text() const
{
    const Parts parts = shownText();
    // The parts are joined before the breaks are taken out: the gap may lie between a CR and its
    // LF, and that LF, first in its part, would pass for a display break.
    return DisplayPieces::removed(std::string(parts.before) += parts.after);
}

std::string TextRules::selectedText() const
{
    const std::intptr_t start = m_view.call(Message::GetSelectionStart);
    const std::intptr_t end = m_view.call(Message::GetSelectionEnd);
    return DisplayPieces::removed(range(start, end - start), byteBefore(start));
}

char TextRules::byteBefore(std::intptr_t position) const
{
    // At the start of the text the answer is NUL, which is no CR, so an LF at position 0 counts as
    // a display break.
    return position > 0 ? char(m_view.call(Message::GetCharAt, std::uintptr_t(position - 1))) : '\0';
}

bool TextRules::isDisplayBreak(std::intptr_t position) const
{
    // Backspace at the start of the text asks about position -1, which must not reach the unsigned
    // parameter.
    return position >= 0 && m_view.call(Message::GetCharAt, std::uintptr_t(position)) == '\n'
        && byteBefore(position) != '\r';
}

bool TextRules::enterAtDisplayBreak() const
{
    if (m_view.call(Message::GetReadOnly) != 0 || m_view.call(Message::GetSelectionEmpty) == 0)
        return false;
    const std::intptr_t caret = m_view.call(Message::GetCurrentPos);
    if (!isDisplayBreak(caret))
        return false;
    // With the break at 1024, the target is bytes 1024 to 1025 and the caret ends at 1026, the
    // start of the next row. Replacing the target does not place the caret, so GotoPos does.
    m_view.call(Message::SetTargetRange, std::uintptr_t(caret), caret + 1);
    m_view.call(Message::ReplaceTarget, 2, "\r\n");
    m_view.call(Message::GotoPos, std::uintptr_t(caret + 2));
    return true;
}

std::intptr_t TextRules::displayBreakToDelete(bool back) const
{
    if (m_view.call(Message::GetReadOnly) != 0 || m_view.call(Message::GetSelectionEmpty) == 0)
        return -1;
    const std::intptr_t caret = m_view.call(Message::GetCurrentPos);
    // A break at 1024 is found by Backspace with the caret at 1025 and by Delete with the caret at
    // 1024.
    const std::intptr_t breakAt = back ? caret - 1 : caret;
    return isDisplayBreak(breakAt) ? breakAt : -1;
}

void TextRules::insertPasted(std::string_view crLfText) const
{
    if (m_view.call(Message::GetReadOnly) != 0)
        return;
    const std::string text = DisplayPieces::applied(crLfText);
    m_view.call(Message::BeginUndoAction);
    m_view.call(Message::ReplaceSel, 0, "");
    // AddText goes by the length given, so a NUL byte in the text does not cut it short. It leaves
    // the caret after the text without scrolling there, hence ScrollCaret at the end.
    m_view.call(Message::AddText, text.size(), text.data());
    m_view.call(Message::EndUndoAction);
    m_view.call(Message::ScrollCaret);
}

bool TextRules::rowEndsInBreak(std::intptr_t row) const
{
    // The line end position lies before the line end bytes: for a row ended by CR LF it is the CR,
    // so the answer is false.
    return isDisplayBreak(m_view.call(Message::GetLineEndPosition, std::uintptr_t(row)));
}

// Where rows `first` to `last` start and end, the last one's line end included.
std::pair<std::intptr_t, std::intptr_t> TextRules::rowsBetween(std::intptr_t first, std::intptr_t last) const
{
    const std::intptr_t rows = m_view.call(Message::GetLineCount);
    const std::intptr_t from = m_view.call(Message::PositionFromLine, std::uintptr_t(first));
    const std::intptr_t to = last + 1 < rows ? m_view.call(Message::PositionFromLine, std::uintptr_t(last + 1))
                                             : m_view.call(Message::GetLength);
    return {from, to};
}

// The last row of the line that `row` is a piece of, at most `maxRows` from `row`.
std::intptr_t TextRules::lastRowFrom(std::intptr_t row, std::intptr_t maxRows) const
{
    const std::intptr_t rows = m_view.call(Message::GetLineCount);
    std::intptr_t last = row;
    // `maxRows` counts `row` itself: from row 5 with 3 allowed, the walk stops at row 7 at the
    // latest.
    while (last + 1 < rows && last + 1 - row < maxRows && rowEndsInBreak(last))
        ++last;
    return last;
}

std::intptr_t TextRules::firstRowOfLine(std::intptr_t row) const
{
    while (row > 0 && rowEndsInBreak(row - 1))
        --row;
    return row;
}

std::pair<std::intptr_t, std::intptr_t> TextRules::wholeLinesOf(std::intptr_t firstRow, std::intptr_t lastRow) const
{
    return rowsBetween(firstRowOfLine(firstRow), lastRowFrom(lastRow, std::numeric_limits<std::intptr_t>::max()));
}

std::pair<std::intptr_t, std::intptr_t> TextRules::lineStretchOf(std::intptr_t row, std::intptr_t maxRows) const
{
    const std::intptr_t lineStart = firstRowOfLine(row);
    // The division rounds down to a full turn: for a line starting at row 10 with `maxRows` 4, row
    // 17 gives 10 + 7 / 4 * 4 = 14, as do rows 14 to 16. `maxRows` must be above zero.
    const std::intptr_t first = lineStart + (row - lineStart) / maxRows * maxRows;
    return rowsBetween(first, lastRowFrom(first, maxRows));
}

void TextRules::selectWholeLines() const
{
    const std::intptr_t start = m_view.call(Message::GetSelectionStart);
    const std::intptr_t end = m_view.call(Message::GetSelectionEnd);
    const std::intptr_t first = m_view.call(Message::LineFromPosition, std::uintptr_t(start));
    std::intptr_t last = m_view.call(Message::LineFromPosition, std::uintptr_t(end));
    // With row 1 starting at 20, a selection from 0 to 20 touches none of its text, so row 1 is
    // left out. A bare caret at 20 has `first` and `last` both 1 and keeps its row.
    if (last > first && m_view.call(Message::PositionFromLine, std::uintptr_t(last)) == end)
        --last; // the selection ends with the line end before
    const auto [from, to] = wholeLinesOf(first, last);
    m_view.call(Message::SetSel, std::uintptr_t(from), to);
}

} // namespace vellomar
