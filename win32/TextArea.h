#pragma once

#include "textarea/DocumentHistory.h"
#include "textarea/DocumentLoader.h"
#include "textarea/ScintillaCalls.h"
#include "textarea/TextRules.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace vellomar::win32 {

// The window's text area: Scintilla's own Win32 control, through its direct
// function, by the rules both windows keep (TextRules: UTF-8 with CR LF line ends,
// long lines in display pieces that the keys that edit, copying and Process pass
// over). Undo and redo take back and bring again the typing and the replacements of
// the whole text alike (DocumentHistory).
class TextArea final : public scintilla::Calls
{
public:
    // Made as a child of `parent` with the control id `id`.
    TextArea(HWND parent, int id);
    ~TextArea();
    TextArea(const TextArea &) = delete;
    TextArea &operator=(const TextArea &) = delete;

    HWND handle() const { return m_window; }
    const TextRules &rules() const { return m_rules; }

    using scintilla::Calls::call;
    std::intptr_t call(scintilla::Message message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const override;
    // Scintilla's other messages, by its own numbers.
    intptr_t send(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0) const;

    // The text as shown (TextRules::shownText), and without display breaks.
    using Parts = TextRules::Parts;
    Parts shownText() const { return m_rules.shownText(); }
    std::string utf8Text() const { return m_rules.text(); }

    // A loader for a new document of about `bytes`, to be filled on any one thread
    // while this one goes on, then shown with one of the two below; and what makes
    // them, for a DocumentSink.
    std::unique_ptr<DocumentLoader> newDocument(std::ptrdiff_t bytes) const;
    const scintilla::Calls &documentFactory() const;
    // The loaded document as the whole text, with nothing to undo.
    void showLoaded(DocumentLoader &loaded);
    // The loaded document in place of the text, as one edit that undo takes back.
    void showReplacement(DocumentLoader &loaded);

    void undo();
    void redo();
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    void copy() const;
    void cut() const;
    void paste() const;

    // A key or a click for the text area that its rules take before the control
    // (Enter and the deleting keys at a display break, undo and redo, the clipboard's
    // keys, the commands on lines, which do nothing, control characters, which type
    // nothing, and a triple click, which selects the whole line); whether it took it.
    bool takeInput(const MSG &message);
    // The text area's own menu at `at` (screen pixels; -1, -1 from the keyboard).
    void showMenu(POINT at);

    // No input while the work reads the text.
    void setReadOnly(bool readOnly) const;
    void setFont(const wchar_t *face, int pixels) const;

private:
    // A control of its own that makes the documents and their loaders, on any one
    // thread: asking for a loader resets the asking view's own layout of its document.
    class Factory;

    void switchTo(void *document);

    HWND m_window = nullptr;
    // The presses of the left button so far that each came soon after the one before.
    int m_presses = 0;
    DWORD m_lastPressTime = 0;
    POINT m_lastPressAt{};
    intptr_t(__cdecl *m_function)(void *, unsigned, uintptr_t, intptr_t) = nullptr;
    void *m_pointer = nullptr;
    TextRules m_rules{*this};
    std::unique_ptr<Factory> m_factory;
    DocumentHistory m_history;
};

} // namespace vellomar::win32
