#pragma once

#include "textarea/ScintillaCalls.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vellomar {

// The text area's rules, which both windows keep over their Scintilla view: a plain,
// editable multi-line text box whose text is UTF-8 with CR LF line ends, however it
// was typed, pasted or loaded (every other character, U+2028 and U+2029 among them,
// is text). A long line is shown in pieces (DisplayPieces), each ended by a display
// break, which the keys that edit act across as if it were not there, and which
// copying, Process and the line count leave out. A window calls these from its own
// handling of keys, the clipboard and the mouse.
class TextRules
{
public:
    explicit TextRules(const scintilla::Calls &view)
        : m_view(view)
    {
    }

    // A new document without styling (a plain text box draws all its text alike, and
    // needs no style byte beside every byte of text), with one reference for the
    // caller to release.
    void *createDocument() const;
    // The document shown, and showing another, which takes on the text area's
    // settings: the encoding and the line ends belong to the document.
    void *document() const;
    void show(void *document) const;

    // The text as shown, display breaks and all, in the two parts that the component
    // keeps it in, one after the other; nothing is moved or copied to give them.
    // Valid until the text next changes.
    struct Parts
    {
        std::string_view before, after;
    };
    Parts shownText() const;
    // The whole text, without display breaks.
    std::string text() const;
    // The selection, without display breaks.
    std::string selectedText() const;

    // Whether the byte at `position` is a display break: an LF not after a CR.
    bool isDisplayBreak(std::intptr_t position) const;
    char byteBefore(std::intptr_t position) const;

    // Enter at the end of a piece of a long line ends the line there: the display
    // break becomes a real one, rather than a new empty line appearing. Whether it
    // took the key.
    bool enterAtDisplayBreak() const;
    // Backspace (`back`) at the start of a piece, and Delete at its end, reach the
    // character beyond the display break: the break goes first (the two pieces are one
    // again, of at most about twice the size), then `key()` does the key's own work,
    // in one undo step. Whether there was a break to cross.
    template <typename Key>
    bool deleteAcrossDisplayBreak(bool back, Key &&key) const
    {
        const std::intptr_t breakAt = displayBreakToDelete(back);
        if (breakAt < 0)
            return false;
        m_view.call(scintilla::Message::BeginUndoAction);
        m_view.call(scintilla::Message::DeleteRange, std::uintptr_t(breakAt), 1);
        m_view.call(scintilla::Message::GotoPos, std::uintptr_t(breakAt));
        key();
        m_view.call(scintilla::Message::EndUndoAction);
        return true;
    }
    // Puts text from elsewhere (pasted, dropped), its line ends CR LF already, in place
    // of the selection, in display pieces, as one edit.
    void insertPasted(std::string_view crLfText) const;

    // The component's rows are the pieces of the text's lines. Where the whole lines
    // of the text start and end (their line end included) that the rows from
    // `firstRow` to `lastRow` are pieces of.
    std::pair<std::intptr_t, std::intptr_t> wholeLinesOf(std::intptr_t firstRow, std::intptr_t lastRow) const;
    // Where the stretch of the text's line that `row` is a piece of starts and ends:
    // the whole line when it has at most `maxRows` rows, else its rows in turns of
    // `maxRows` from its start, the same stretch for every row in it.
    std::pair<std::intptr_t, std::intptr_t> lineStretchOf(std::intptr_t row, std::intptr_t maxRows) const;
    // The selection grown to the whole lines of the text it is in (a triple click
    // selects the component's row, a piece of a long line).
    void selectWholeLines() const;

private:
    std::string_view range(std::intptr_t start, std::intptr_t size) const;
    std::intptr_t displayBreakToDelete(bool back) const;
    bool rowEndsInBreak(std::intptr_t row) const;
    std::pair<std::intptr_t, std::intptr_t> rowsBetween(std::intptr_t first, std::intptr_t last) const;
    std::intptr_t lastRowFrom(std::intptr_t row, std::intptr_t maxRows) const;
    std::intptr_t firstRowOfLine(std::intptr_t row) const;

    const scintilla::Calls &m_view;
};

} // namespace vellomar
