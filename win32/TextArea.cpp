#include "win32/TextArea.h"

#include "textarea/DisplayPieces.h"
#include "win32/SkyColours.h"

#include <Scintilla.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace vellomar::win32 {

// The rules' numbers are this Scintilla's.
#define VELLOMAR_SCINTILLA_MESSAGE(name, scintillaName, number)                                                        \
    static_assert((number) == (scintillaName), #scintillaName);
#define VELLOMAR_SCINTILLA_VALUE(name, scintillaName, number)                                                          \
    static_assert((number) == (scintillaName), #scintillaName);
#include "textarea/ScintillaMessages.def"
#undef VELLOMAR_SCINTILLA_MESSAGE
#undef VELLOMAR_SCINTILLA_VALUE

namespace {

using DirectFunction = intptr_t(__cdecl *)(void *, unsigned, uintptr_t, intptr_t);

HWND makeScintilla(HWND parent, DWORD style, int id)
{
    HWND made
        = ::CreateWindowExW((style & WS_VISIBLE) != 0 ? WS_EX_CLIENTEDGE : 0, L"Scintilla", L"", style, 0, 0, 100, 100,
                            parent, reinterpret_cast<HMENU>(intptr_t(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (!made)
        throw std::runtime_error("the text area could not be made");
    return made;
}

DirectFunction directFunction(HWND window)
{
    return reinterpret_cast<DirectFunction>(::SendMessageW(window, SCI_GETDIRECTFUNCTION, 0, 0));
}

void *directPointer(HWND window)
{
    return reinterpret_cast<void *>(::SendMessageW(window, SCI_GETDIRECTPOINTER, 0, 0));
}

// The menu's commands.
enum MenuCommand : UINT {
    UndoCommand = 1,
    RedoCommand,
    CutCommand,
    CopyCommand,
    PasteCommand,
    DeleteCommand,
    SelectAllCommand
};

std::string utf8Of(const wchar_t *text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(size > 0 ? size - 1 : 0), '\0');
    if (size > 1)
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

} // namespace

class TextArea::Factory final : public scintilla::Calls
{
public:
    // A hidden child of `parent`: a window of its own would take the WM_CLOSE meant for
    // the program's (taskkill's, say) and go.
    explicit Factory(HWND parent)
        : m_window(makeScintilla(parent, WS_CHILD, 0))
        , m_function(directFunction(m_window))
        , m_pointer(directPointer(m_window))
    {
    }
    ~Factory() { ::DestroyWindow(m_window); }
    Factory(const Factory &) = delete;
    Factory &operator=(const Factory &) = delete;

    using scintilla::Calls::call;
    std::intptr_t call(scintilla::Message message, std::uintptr_t wParam, std::intptr_t lParam) const override
    {
        return m_function(m_pointer, unsigned(message), wParam, lParam);
    }

private:
    HWND m_window;
    DirectFunction m_function;
    void *m_pointer;
};

TextArea::TextArea(HWND parent, int id)
    : m_window(makeScintilla(parent, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, id))
    , m_function(directFunction(m_window))
    , m_pointer(directPointer(m_window))
    , m_factory(std::make_unique<Factory>(parent))
    , m_history(*this, [this](void *document) { switchTo(document); })
{
    // A plain text box: no margins, lines unwrapped, its own menu.
    for (int margin = 0; margin < 5; ++margin)
        send(SCI_SETMARGINWIDTHN, uintptr_t(margin), 0);
    // Dropped text takes CR LF for its line ends (pasted text goes in through paste()).
    send(SCI_SETPASTECONVERTENDINGS, 1);
    send(SCI_SETWRAPMODE, SC_WRAP_NONE);
    send(SCI_SETSCROLLWIDTHTRACKING, 1);
    send(SCI_SETHSCROLLBAR, 1);
    send(SCI_SETVSCROLLBAR, 1);
    send(SCI_SETIMEINTERACTION, SC_IME_INLINE);
    send(SCI_SETTECHNOLOGY, SC_TECHNOLOGY_DEFAULT);
    send(SCI_USEPOPUP, SC_POPUP_NEVER);
    send(SCI_SETSELFORE, 1, intptr_t(sky::SelectedText));
    send(SCI_SETSELBACK, 1, intptr_t(sky::Selection));
    m_history.showNew(m_rules.createDocument());
}

TextArea::~TextArea() = default;

std::intptr_t TextArea::call(scintilla::Message message, std::uintptr_t wParam, std::intptr_t lParam) const
{
    return m_function(m_pointer, unsigned(message), wParam, lParam);
}

intptr_t TextArea::send(unsigned message, uintptr_t wParam, intptr_t lParam) const
{
    return m_function(m_pointer, message, wParam, lParam);
}

void TextArea::switchTo(void *document)
{
    m_rules.show(document);
}

const scintilla::Calls &TextArea::documentFactory() const
{
    return *m_factory;
}

std::unique_ptr<DocumentLoader> TextArea::newDocument(std::ptrdiff_t bytes) const
{
    return std::make_unique<DocumentLoader>(*m_factory, bytes);
}

void TextArea::showLoaded(DocumentLoader &loaded)
{
    m_history.showNew(loaded.takeDocument());
}

void TextArea::showReplacement(DocumentLoader &loaded)
{
    m_history.showReplacement(loaded.takeDocument());
}

void TextArea::undo()
{
    if (!m_history.undo())
        call(scintilla::Message::Undo);
}

void TextArea::redo()
{
    if (!m_history.redo())
        call(scintilla::Message::Redo);
}

// Copy and cut give the text without display breaks.
void TextArea::copy() const
{
    const std::string text = m_rules.selectedText();
    if (!text.empty())
        call(scintilla::Message::CopyText, text.size(), text.data());
}

void TextArea::cut() const
{
    if (send(SCI_GETREADONLY) != 0 || send(SCI_GETSELECTIONEMPTY) != 0)
        return;
    copy();
    call(scintilla::Message::ReplaceSel, 0, "");
}

// Pasted text takes CR LF for its line ends, and goes in in display pieces.
void TextArea::paste() const
{
    if (send(SCI_GETREADONLY) != 0 || !::OpenClipboard(m_window))
        return;
    std::string text;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *wide = static_cast<const wchar_t *>(::GlobalLock(data))) {
            text = utf8Of(wide);
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    m_rules.insertPasted(DisplayPieces::withCrLf(text));
}

bool TextArea::takeInput(const MSG &message)
{
    if (message.hwnd != m_window)
        return false;
    // The third of three presses each soon after the one before, near it, is a triple
    // click, which Scintilla takes to select its row, a piece of a long line: the
    // selection grows to the whole line once it has.
    if (message.message == WM_LBUTTONDOWN || message.message == WM_LBUTTONDBLCLK) {
        const bool follows = m_presses > 0 && message.time - m_lastPressTime <= ::GetDoubleClickTime()
            && std::abs(message.pt.x - m_lastPressAt.x) <= ::GetSystemMetrics(SM_CXDOUBLECLK)
            && std::abs(message.pt.y - m_lastPressAt.y) <= ::GetSystemMetrics(SM_CYDOUBLECLK);
        m_presses = follows ? m_presses + 1 : 1;
        m_lastPressTime = message.time;
        m_lastPressAt = message.pt;
        if (m_presses != 3)
            return false;
        ::DispatchMessageW(&message);
        m_rules.selectWholeLines();
        return true;
    }
    // A control character typed (Ctrl and a letter without a command, say) is no text:
    // Scintilla would put it in.
    if (message.message == WM_CHAR)
        return message.wParam < 0x20 || message.wParam == 0x7F;
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
        return false;
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool alt = ::GetKeyState(VK_MENU) < 0;
    const auto key = message.wParam;
    if (alt) {
        if (key == VK_BACK && !control) { // Scintilla's undo, kept
            shift ? redo() : undo();
            return true;
        }
        return false;
    }
    if (key == VK_RETURN && !control)
        return m_rules.enterAtDisplayBreak();
    if (key == VK_DELETE && shift && !control) {
        cut();
        return true;
    }
    // Scintilla's commands on lines would act on a piece of a long line, and put a
    // real line end after it where they copy one: a plain text box has none of them
    // (Ctrl+L, Ctrl+Shift+L, Ctrl+T, Ctrl+Shift+T, Ctrl+D, Ctrl+Shift+Backspace and
    // Ctrl+Shift+Delete), and the key does nothing.
    if (control && (key == 'L' || key == 'T' || key == 'D' || (shift && (key == VK_BACK || key == VK_DELETE))))
        return true;
    if (key == VK_BACK || key == VK_DELETE) {
        // The key's own work: Scintilla's, past the translation that would type it.
        return m_rules.deleteAcrossDisplayBreak(
            key == VK_BACK, [&] { ::SendMessageW(m_window, message.message, message.wParam, message.lParam); });
    }
    if (key == VK_INSERT && (control || shift) && !(control && shift)) {
        control ? copy() : paste();
        return true;
    }
    if (!control)
        return false;
    switch (key) {
    case 'Z':
        shift ? redo() : undo();
        return true;
    case 'Y':
        redo();
        return true;
    case 'C':
        copy();
        return true;
    case 'X':
        cut();
        return true;
    case 'V':
        paste();
        return true;
    default:
        return false;
    }
}

void TextArea::showMenu(POINT at)
{
    if (at.x == -1 && at.y == -1) { // from the keyboard: at the caret
        const intptr_t caret = send(SCI_GETCURRENTPOS);
        at = {LONG(send(SCI_POINTXFROMPOSITION, 0, caret)), LONG(send(SCI_POINTYFROMPOSITION, 0, caret))};
        ::ClientToScreen(m_window, &at);
    }
    const bool writable = send(SCI_GETREADONLY) == 0;
    const bool selected = send(SCI_GETSELECTIONEMPTY) == 0;
    HMENU menu = ::CreatePopupMenu();
    const auto add = [menu](UINT command, const wchar_t *label, bool enabled) {
        ::AppendMenuW(menu, UINT(MF_STRING) | (enabled ? UINT(MF_ENABLED) : UINT(MF_GRAYED)), command, label);
    };
    add(UndoCommand, L"撤销(&U)\tCtrl+Z", writable && canUndo());
    add(RedoCommand, L"重做(&R)\tCtrl+Y", writable && canRedo());
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(CutCommand, L"剪切(&T)\tCtrl+X", writable && selected);
    add(CopyCommand, L"复制(&C)\tCtrl+C", selected);
    add(PasteCommand, L"粘贴(&P)\tCtrl+V", writable && ::IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE);
    add(DeleteCommand, L"删除(&D)\tDel", writable && selected);
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(SelectAllCommand, L"全选(&A)\tCtrl+A", send(SCI_GETLENGTH) > 0);
    const UINT chosen = UINT(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_window, nullptr));
    ::DestroyMenu(menu);
    switch (chosen) {
    case UndoCommand:
        undo();
        break;
    case RedoCommand:
        redo();
        break;
    case CutCommand:
        cut();
        break;
    case CopyCommand:
        copy();
        break;
    case PasteCommand:
        paste();
        break;
    case DeleteCommand:
        call(scintilla::Message::ReplaceSel, 0, "");
        break;
    case SelectAllCommand:
        send(SCI_SELECTALL);
        break;
    default:
        break;
    }
}

void TextArea::setReadOnly(bool readOnly) const
{
    send(SCI_SETREADONLY, readOnly ? 1 : 0);
}

void TextArea::setFont(const wchar_t *face, int pixels) const
{
    const std::string utf8 = utf8Of(face);
    send(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<intptr_t>(utf8.c_str()));
    // Scintilla takes a size in points, in hundredths: the pixels at 96 dots per inch.
    send(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, intptr_t(pixels) * 75);
    send(SCI_STYLESETFORE, STYLE_DEFAULT, intptr_t(sky::Text));
    send(SCI_STYLESETBACK, STYLE_DEFAULT, intptr_t(sky::Entry));
    send(SCI_STYLECLEARALL);
}

} // namespace vellomar::win32
