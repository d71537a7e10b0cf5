#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vellomar::win32 {

// The window's text area: Scintilla's own Win32 control, through its direct
// function. Its text is UTF-8 with CR LF line ends: Enter ends a line with CR LF,
// pasted line ends become CR LF, and only CR, LF and CR LF end lines.
class TextArea
{
public:
    // Made as a child of `parent` with the control id `id`.
    TextArea(HWND parent, int id);

    HWND handle() const { return m_window; }

    // The text whole, as two parts: before and after the component's gap, so that
    // nothing is copied. Valid until the text next changes.
    struct Parts
    {
        std::string_view before;
        std::string_view after;
    };
    Parts shownText() const;
    std::string utf8Text() const;

    // A loaded text, in place of what there was; not undoable.
    void showLoaded(std::string_view utf8) const;
    // The text replaced in one step that undo takes back, the caret at its start.
    void showReplacement(std::string_view utf8) const;

    std::int64_t lineCount() const;
    // No input while the work reads the text.
    void setReadOnly(bool readOnly) const;
    void setFont(const wchar_t *face, int pixels) const;

    intptr_t send(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0) const;

private:
    HWND m_window = nullptr;
    intptr_t(__cdecl *m_function)(void *, unsigned, uintptr_t, intptr_t) = nullptr;
    void *m_pointer = nullptr;
};

} // namespace vellomar::win32
