#include "win32/TextArea.h"

#include "core/pipeline/Files.h"

#include <Scintilla.h>

#include <stdexcept>

namespace vellomar::win32 {

TextArea::TextArea(HWND parent, int id)
{
    m_window = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"Scintilla", L"",
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, 0, 0, 100, 100, parent,
                                 reinterpret_cast<HMENU>(intptr_t(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (!m_window)
        throw std::runtime_error("the text area could not be made");
    m_function = reinterpret_cast<intptr_t(__cdecl *)(void *, unsigned, uintptr_t, intptr_t)>(
        ::SendMessageW(m_window, SCI_GETDIRECTFUNCTION, 0, 0));
    m_pointer = reinterpret_cast<void *>(::SendMessageW(m_window, SCI_GETDIRECTPOINTER, 0, 0));
    // A plain text box: no margins, no styling, lines unwrapped, CR LF its own.
    for (int margin = 0; margin < 5; ++margin)
        send(SCI_SETMARGINWIDTHN, uintptr_t(margin), 0);
    send(SCI_SETCODEPAGE, SC_CP_UTF8);
    send(SCI_SETEOLMODE, SC_EOL_CRLF);
    send(SCI_SETPASTECONVERTENDINGS, 1);
    send(SCI_SETLINEENDTYPESALLOWED, SC_LINE_END_TYPE_DEFAULT);
    send(SCI_SETWRAPMODE, SC_WRAP_NONE);
    send(SCI_SETSCROLLWIDTH, 1);
    send(SCI_SETSCROLLWIDTHTRACKING, 1);
    send(SCI_SETHSCROLLBAR, 1);
    send(SCI_SETVSCROLLBAR, 1);
    send(SCI_SETIMEINTERACTION, SC_IME_INLINE);
    send(SCI_SETTECHNOLOGY, SC_TECHNOLOGY_DEFAULT);
}

intptr_t TextArea::send(unsigned message, uintptr_t wParam, intptr_t lParam) const
{
    return m_function(m_pointer, message, wParam, lParam);
}

void TextArea::setFont(const wchar_t *face, int pixels) const
{
    const std::string utf8 = nameOfWide(face);
    send(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<intptr_t>(utf8.c_str()));
    // Scintilla takes a size in points, in hundredths: the pixels at 96 dots per inch.
    send(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, intptr_t(pixels) * 75);
    send(SCI_STYLECLEARALL);
}

TextArea::Parts TextArea::shownText() const
{
    const intptr_t length = send(SCI_GETLENGTH);
    const intptr_t gap = send(SCI_GETGAPPOSITION);
    const auto *before = reinterpret_cast<const char *>(send(SCI_GETRANGEPOINTER, 0, gap));
    const auto *after = reinterpret_cast<const char *>(send(SCI_GETRANGEPOINTER, uintptr_t(gap), length - gap));
    return {{before, std::size_t(gap)}, {after, std::size_t(length - gap)}};
}

std::string TextArea::utf8Text() const
{
    const Parts parts = shownText();
    return std::string(parts.before) += parts.after;
}

void TextArea::showLoaded(std::string_view utf8) const
{
    send(SCI_SETUNDOCOLLECTION, 0);
    send(SCI_CLEARALL);
    send(SCI_APPENDTEXT, utf8.size(), reinterpret_cast<intptr_t>(utf8.data()));
    send(SCI_SETUNDOCOLLECTION, 1);
    send(SCI_EMPTYUNDOBUFFER);
    send(SCI_SETSAVEPOINT);
    send(SCI_GOTOPOS, 0);
    send(SCI_SETSCROLLWIDTH, 1);
}

void TextArea::showReplacement(std::string_view utf8) const
{
    send(SCI_BEGINUNDOACTION);
    send(SCI_SETTARGETRANGE, 0, send(SCI_GETLENGTH));
    send(SCI_REPLACETARGET, utf8.size(), reinterpret_cast<intptr_t>(utf8.data()));
    send(SCI_ENDUNDOACTION);
    send(SCI_GOTOPOS, 0);
    send(SCI_SETSCROLLWIDTH, 1);
}

void TextArea::setReadOnly(bool readOnly) const
{
    send(SCI_SETREADONLY, readOnly ? 1 : 0);
}

std::int64_t TextArea::lineCount() const
{
    // The component counts a last empty line after a final line end; the text's
    // own lines do not.
    const intptr_t lines = send(SCI_GETLINECOUNT);
    const intptr_t lastStart = send(SCI_POSITIONFROMLINE, uintptr_t(lines - 1));
    return lastStart == send(SCI_GETLENGTH) ? lines - 1 : lines;
}

} // namespace vellomar::win32
