/*
 * Builds and runs the program's main window with plain Win32 calls: it loads a text file into a
 * text area, cuts the text by the options the controls show, and writes the result to a file.
 * Loading and cutting both go through runBeside(), which starts a thread and leaves m_work set
 * until that thread's last message brings workEnded() to join it. While m_work is set, the window
 * refuses commands, dropped files and closing, so one job runs at a time and the text area
 * outlives it. What a job makes is held apart and reaches the window only in its closing step, on
 * the window's own thread, after the join.
 */
#include "win32/MainWindow.h"

#include "core/base/IntegerConversion.h"
#include "core/base/Messages.h"
#include "core/pipeline/Cut.h"
#include "core/pipeline/JobOptions.h"
#include "core/pipeline/ProgramInfo.h"
#include "core/pipeline/WindowTexts.h"
#include "textarea/DocumentSink.h"
#include "win32/SkyColours.h"

#include <commctrl.h>
#include <commdlg.h>
#include <initguid.h> // the accessibility GUIDs below are defined here
#include <oleacc.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <new>
#include <vector>

namespace vellomar::win32 {

namespace {

// The controls, by the names the Linux window gives them.
enum Control : int {
    // The ids count up from 100 and double as the child windows' ids, so GetDlgItem() finds a
    // control by them and WM_COMMAND brings them in its low word.
    Pages = 100,
    CommandGroup,
    TextGroup,
    PathEdit,
    BrowseButton,
    ProcessButton,
    WidthLabel,
    WidthEdit,
    AmbiguousWideCheck,
    CountCombo,
    PunctuationCheck,
    ResultEncodingLabel,
    ResultEncodingCombo,
    ParagraphsLabel,
    ParagraphsCombo,
    IndentCheck,
    LineEndLabel,
    LineEndCombo,
    TextAreaControl,
    UpdateSiteLabel,
    ToolsButton,
    UpdateButton,
    ExitButton,
    StatusBar,
};

// The lists of choices and the options of the job they set, whose values they hold.
struct ChoiceList
{
    Control combo;
    std::string_view option;
};
// fillChoices() fills these lists and cutJob() reads them back, both by walking this table, so a
// new list needs only its row here beside its control. Each option name must be one that
// jobOption() knows, as its result is used at once.
constexpr ChoiceList ChoiceLists[] = {
    {CountCombo, "count"},
    {ResultEncodingCombo, "result-encoding"},
    {ParagraphsCombo, "paragraphs"},
    {LineEndCombo, "line-end"},
};

// Posted by the worker thread as its last act; handle() answers it with workEnded().
constexpr UINT WorkEnded = WM_APP + 1;
// Runs out once, a second after work starts, and brings up the progress box, so short work never
// shows one.
constexpr UINT_PTR ProgressDue = 1;
// Repeats every 50 ms while the progress box is up and moves its bar.
constexpr UINT_PTR ProgressTick = 2;
constexpr ULONG_PTR HandedOverFile = 0x564C4D52; // "VLMR": a later start's file

// A label's or a button's colours on the window's background (WM_CTLCOLORSTATIC and
// WM_CTLCOLORBTN): its text drawn straight on the sky.
LRESULT onSky(WPARAM dc)
{
    ::SetBkMode(reinterpret_cast<HDC>(dc), TRANSPARENT);
    ::SetTextColor(reinterpret_cast<HDC>(dc), ::GetSysColor(COLOR_WINDOWTEXT));
    // The system fills the control's background with the brush returned here, so text drawn with a
    // transparent background leaves no box of another colour around it.
    return reinterpret_cast<LRESULT>(sky::backgroundBrush());
}

// The progress box's window procedure: its 取消 cancels the work.
LRESULT CALLBACK progressBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN)
        return onSky(wParam);
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        // showProgress() stores the pointer after the box is made, so messages that come during
        // its creation find null here.
        if (auto *progress = reinterpret_cast<Progress *>(::GetWindowLongPtrW(box, GWLP_USERDATA)))
            progress->cancel();
        // The box stays up after a cancel: the worker has yet to stop, and workEnded() takes the
        // box down once it has.
        return 0;
    }
    // The close button takes the same way as the cancel button. Left to DefWindowProcW, it would
    // destroy the box while m_work still holds its handle.
    if (message == WM_CLOSE) {
        ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
    return ::DefWindowProcW(box, message, wParam, lParam);
}

} // namespace

// Registers the classes of the main window and of the progress box. It has to run before a
// MainWindow is constructed, since creating a window of an unregistered class fails.
void MainWindow::registerClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &MainWindow::windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    // The small icon is loaded at the system's small-icon size, because LoadIconW gives the
    // standard large size and the caption would show that one shrunk.
    windowClass.hIconSm
        = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                          ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = sky::backgroundBrush();
    windowClass.lpszClassName = ClassName;
    ::RegisterClassExW(&windowClass);

    WNDCLASSEXW boxClass{};
    boxClass.cbSize = sizeof boxClass;
    boxClass.lpfnWndProc = &progressBoxProc;
    boxClass.hInstance = instance;
    boxClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    boxClass.hbrBackground = sky::backgroundBrush();
    // showProgress() creates its box by this same name, so the two must change together.
    boxClass.lpszClassName = L"VellomarProgress";
    ::RegisterClassExW(&boxClass);
}

MainWindow::MainWindow(HINSTANCE instance)
    : m_instance(instance)
{
    const std::wstring caption = wideOf(std::string(programInfo::name) + std::string(programInfo::version));
    // `this` travels as the creation parameter, and windowProc() stores it and sets m_window
    // before this call returns. The window starts without a size and hidden: the size needs the
    // monitor's scale, which is asked for once the window exists, and showing it is left to the
    // caller.
    m_window
        = ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, ClassName, caption.c_str(), WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, this);
    if (!m_window)
        throw std::runtime_error("the window could not be made");
    m_dpi = int(::GetDpiForWindow(m_window));
    // The order matters: names, fonts and list entries go to controls that must exist, and the
    // layout measures captions and entries in the final font. Sizing the window below sends
    // WM_SIZE, which already runs layOut(), so all four steps come before it.
    createControls();
    nameControls();
    setFonts();
    fillChoices();
    // The client area of the original, at the monitor's scale, centred on its screen.
    RECT frame{0, 0, scaled(506), scaled(508)};
    ::AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT, UINT(m_dpi));
    // The adjusted rectangle has its left and top at or below zero, so the outer size is the
    // difference of the edges, not the right and bottom alone.
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    MONITORINFO monitor{sizeof(MONITORINFO), {}, {}, 0};
    ::GetMonitorInfoW(::MonitorFromWindow(m_window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // The work area leaves out the taskbar and need not begin at 0 on a second monitor, hence its
    // left and top in the sums. With a work area from 0 to 1920 and a width of 520, the window
    // starts at (1920 - 520) / 2 = 700.
    const RECT &work = monitor.rcWork;
    ::SetWindowPos(m_window, nullptr, work.left + (work.right - work.left - width) / 2,
                   work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    layOut();
    showPage(0);
    ::SetFocus(::GetDlgItem(m_window, BrowseButton));
}

MainWindow::~MainWindow()
{
    // A std::thread destroyed while still joinable ends the program, and the worker uses the Work
    // object up to its end. So the work is told to stop and waited for before any member goes.
    if (m_work && m_work->thread.joinable()) {
        m_work->progress.cancel();
        m_work->thread.join();
    }
    if (m_font)
        ::DeleteObject(m_font);
    if (m_hostFont)
        ::DeleteObject(m_hostFont);
}

// Makes every child control at a dummy place and size; layOut() gives the real ones. The order of
// creation is also the order in which Tab visits the controls.
void MainWindow::createControls()
{
    // For a child window the menu parameter carries its id. WS_CLIPSIBLINGS keeps the tab control
    // and the group boxes, which lie under other controls, from painting over them.
    const auto make = [this](const wchar_t *kind, Control id, const std::string &text, DWORD style, DWORD exStyle = 0) {
        return ::CreateWindowExW(exStyle, kind, wideOf(text).c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                                 0, 0, 10, 10, m_window, reinterpret_cast<HMENU>(intptr_t(id)), m_instance, nullptr);
    };
    // The tab control holds no child pages: showPage() shows and hides the window's own controls
    // instead. It is sent to the bottom after both groups at the end of this method, so it lies
    // behind them as they lie behind the fields.
    HWND pages = make(WC_TABCONTROLW, Pages, "", TCS_BUTTONS | WS_TABSTOP);
    for (const std::string &title : {std::string(programInfo::name), std::string("关于")}) {
        // TCITEMW wants a pointer to writable characters, so the title needs a buffer of its own
        // that lives through the call.
        std::wstring text = wideOf(title);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text.data();
        ::SendMessageW(pages, TCM_INSERTITEMW, WPARAM(::SendMessageW(pages, TCM_GETITEMCOUNT, 0, 0)),
                       reinterpret_cast<LPARAM>(&item));
    }
    make(WC_BUTTONW, CommandGroup, "", BS_GROUPBOX);
    make(WC_BUTTONW, TextGroup, "", BS_GROUPBOX);
    make(WC_EDITW, PathEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
    make(WC_BUTTONW, BrowseButton, "浏览", BS_PUSHBUTTON | WS_TABSTOP);
    make(WC_BUTTONW, ProcessButton, "处理", BS_PUSHBUTTON | WS_TABSTOP);
    make(WC_BUTTONW, AmbiguousWideCheck, "模糊全宽", BS_AUTOCHECKBOX | WS_TABSTOP);
    make(WC_STATICW, WidthLabel, "分行字符数", SS_LEFT);
    make(WC_EDITW, WidthEdit, "10", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
    // A CBS_DROPDOWNLIST takes no typed text, so once fillChoices() has selected a row, cutJob()
    // finds one of the option's values.
    make(WC_COMBOBOXW, CountCombo, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
    make(WC_BUTTONW, PunctuationCheck, "标点避头尾", BS_AUTOCHECKBOX | WS_TABSTOP);
    make(WC_STATICW, ResultEncodingLabel, "结果编码", SS_LEFT);
    make(WC_COMBOBOXW, ResultEncodingCombo, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
    make(WC_STATICW, ParagraphsLabel, "段落", SS_LEFT);
    make(WC_COMBOBOXW, ParagraphsCombo, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
    make(WC_BUTTONW, IndentCheck, "段首空两格", BS_AUTOCHECKBOX | WS_TABSTOP);
    make(WC_STATICW, LineEndLabel, "行尾", SS_LEFT);
    make(WC_COMBOBOXW, LineEndCombo, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
    // The text area is a class of its own and not a system control, but it gets an id like the
    // others, so showPage() and nameControls() reach it in the same way.
    m_textArea = std::make_unique<TextArea>(m_window, TextAreaControl);
    make(WC_STATICW, UpdateSiteLabel, std::string(programInfo::updateSiteHost), SS_LEFT);
    make(WC_BUTTONW, ToolsButton, "在线文本工具", BS_PUSHBUTTON | WS_TABSTOP);
    make(WC_BUTTONW, UpdateButton, "软件更新", BS_PUSHBUTTON | WS_TABSTOP);
    make(WC_BUTTONW, ExitButton, "退出", BS_PUSHBUTTON | WS_TABSTOP);
    ::SendMessageW(make(STATUSCLASSNAMEW, StatusBar, "", 0), SB_SETBKCOLOR, 0, LPARAM(sky::StatusBar));
    // The groups and the pages behind the controls they hold.
    ::SetWindowPos(::GetDlgItem(m_window, CommandGroup), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(::GetDlgItem(m_window, TextGroup), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(pages, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::ShowWindow(::GetDlgItem(m_window, AmbiguousWideCheck), SW_HIDE);
}

// What assistive tools call the controls that no caption names, as the Linux window
// names them; the buttons and check boxes go by their captions.
void MainWindow::nameControls() const
{
    // The names are an extra: if the service cannot be had, for instance because COM was not
    // initialised on this thread, the window goes on without them.
    IAccPropServices *services = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                  reinterpret_cast<void **>(&services))))
        return;
    const struct
    {
        Control id;
        const char *name;
    } names[] = {{Pages, "选项卡"},
                 {PathEdit, "文件路径"},
                 {WidthEdit, "分行字符数"},
                 {CountCombo, "分行字符数的计数方式"},
                 {ResultEncodingCombo, "结果编码"},
                 {ParagraphsCombo, "段落"},
                 {LineEndCombo, "行尾"},
                 {TextAreaControl, "文本"},
                 {StatusBar, "状态栏"}};
    for (const auto &control : names)
        services->SetHwndPropStr(::GetDlgItem(m_window, control.id), DWORD(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME,
                                 wideOf(control.name).c_str());
    services->Release();
}

// Makes the fonts for the present m_dpi and gives them to the controls. It runs at construction
// and again when the scale changes, so the former fonts are deleted first and do not pile up.
void MainWindow::setFonts()
{
    if (m_font)
        ::DeleteObject(m_font);
    if (m_hostFont)
        ::DeleteObject(m_hostFont);
    // A negative height asks for the size of the characters themselves, without the space a font
    // adds above them. A size of 12 is 12 pixels at 96 dots per inch and 18 at 144.
    const auto font = [this](int pixels) {
        return ::CreateFontW(-scaled(pixels), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"宋体");
    };
    m_font = font(12);
    m_hostFont = font(16);
    for (HWND child = ::GetWindow(m_window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        // The status bar keeps its own font, which showResultPath() asks for when it measures, and
        // the text area takes its font through setFont() below.
        if (id != StatusBar && id != TextAreaControl)
            ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(id == UpdateSiteLabel ? m_hostFont : m_font),
                           TRUE);
    }
    m_textArea->setFont(L"宋体", 12);
}

// Each list holds its option's values from the door's table, labelled as the table
// labels them, the default first.
void MainWindow::fillChoices()
{
    for (const ChoiceList &list : ChoiceLists) {
        HWND combo = ::GetDlgItem(m_window, list.combo);
        // Each row carries its option value as item data, which cutJob() and showPage() read. The
        // rows can thus be reordered in the table without any code here relying on their places,
        // except that the first is the one selected.
        for (const OptionValue &value : jobOption(list.option)->values) {
            const LRESULT at
                = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wideOf(value.label).c_str()));
            ::SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(value.value));
        }
        ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    }
}

// Moves and sizes a control without touching its depth, so the groups and pages stay behind the
// fields as createControls() left them.
void MainWindow::place(HWND control, int x, int y, int width, int height) const
{
    ::SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The original's layout at 96 dots per inch, scaled; the pages and the text area take
// the room of a larger window, the buttons below stay at its right.
void MainWindow::layOut()
{
    RECT client{};
    ::GetClientRect(m_window, &client);
    const int width = client.right;
    const int height = client.bottom;
    // A status bar docks itself at the bottom of its parent when it gets WM_SIZE, and ignores the
    // values sent with it.
    HWND status = ::GetDlgItem(m_window, StatusBar);
    ::SendMessageW(status, WM_SIZE, 0, 0);
    // These are the right edges of the panels, not their widths; -1 runs to the end of the bar.
    // The panels take the record count, the line count and the result's path, in that order.
    const int parts[] = {scaled(200), scaled(350), -1};
    ::SendMessageW(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));

    const auto item = [this](Control id) { return ::GetDlgItem(m_window, id); };
    HWND pages = item(Pages);
    // The 56 leave room for the row of buttons and the status bar. At 96 dots per inch and a
    // height of 508 the pages end at 452, while the buttons run from 458 to 483.
    const int pagesHeight = height - scaled(56);
    place(pages, 0, 0, width, pagesHeight);
    // TCM_ADJUSTRECT with FALSE turns the tab control's whole rectangle into the part below its
    // tabs. As the control sits at 0, 0, the outcome is already in the window's coordinates.
    RECT page{0, 0, width, pagesHeight};
    ::SendMessageW(pages, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    const int left = page.left;
    const int top = page.top;
    const int pageWidth = page.right - page.left;
    const int commandHeight = scaled(107);
    place(item(CommandGroup), left, top, pageWidth, commandHeight);
    place(item(TextGroup), left, top + commandHeight, pageWidth, page.bottom - top - commandHeight);
    // Inside its group the text area leaves 14 above for the frame's upper edge and 2 on the other
    // sides; the 16 taken off the height are the 14 and the lower 2.
    place(m_textArea->handle(), left + scaled(2), top + commandHeight + scaled(14), pageWidth - scaled(4),
          page.bottom - top - commandHeight - scaled(16));

    // The command group's controls, at the original's places.
    const auto at = [&](Control id, int x, int y, int w, int h) {
        // Places are given at 96 dots per inch from the corner of the page's inner area, and
        // scaled here; the offset left and top are pixels already and must not be scaled again.
        place(item(id), left + scaled(x), top + scaled(y), scaled(w), scaled(h));
    };
    at(PathEdit, 24, 21, 225, 20);
    at(BrowseButton, 255, 19, 75, 25);
    at(ProcessButton, 344, 19, 75, 25);
    at(WidthEdit, 90, 53, 63, 20);

    // The options in the room left, as the Linux window places them: the count, the
    // punctuation rule and the result's encoding right of the width, the columns'
    // option right of Process, the paragraphs' options on a row below.
    HDC dc = ::GetDC(m_window);
    // A fresh device context has the system font selected. The texts are drawn in m_font, so
    // widths measured without this would not fit; the former font goes back in before the context
    // is released.
    const HGDIOBJ was = ::SelectObject(dc, m_font);
    const auto textWidth = [dc](HWND control) {
        wchar_t text[128];
        const int length = ::GetWindowTextW(control, text, 128);
        SIZE size{};
        ::GetTextExtentPoint32W(dc, text, length, &size);
        return int(size.cx);
    };
    // The width a list needs to show its longest entry in full: that entry, the arrow button,
    // which is as wide as a scroll bar, and a margin. CB_GETLBTEXT is told no buffer size, so the
    // labels in the options' table must stay under 128 characters.
    const auto listWidth = [&](Control id) {
        HWND combo = item(id);
        int widest = 0;
        const int count = int(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[128];
            const LRESULT length = ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            SIZE size{};
            ::GetTextExtentPoint32W(dc, text, int(length), &size);
            widest = std::max(widest, int(size.cx));
        }
        return widest + ::GetSystemMetricsForDpi(SM_CXVSCROLL, UINT(m_dpi)) + scaled(10);
    };
    const int checkRoom = ::GetSystemMetricsForDpi(SM_CXMENUCHECK, UINT(m_dpi)) + scaled(8);
    // The middle of the width box, which starts at 53 and is 20 high: 53 + 10 = 63. Everything on
    // this row is centred on it.
    const int rowMiddle = top + scaled(63);
    const int fieldHeight = scaled(20);
    // The width's label is the original's 12 pixels high at 96 dots per inch: as high as
    // its field here, so that a font taller than its size (Noto Sans CJK in Wine's 宋体's
    // place, 宋体 at 150 %) is not cut.
    place(item(WidthLabel), left + scaled(24), rowMiddle - fieldHeight / 2, scaled(60), fieldHeight);
    // The row from left to right; the loop below places the controls in this order, so reordering
    // the entries moves them on screen.
    const struct
    {
        Control id;
        int width;
    } row[] = {{CountCombo, listWidth(CountCombo)},
               {PunctuationCheck, textWidth(item(PunctuationCheck)) + checkRoom},
               {ResultEncodingLabel, textWidth(item(ResultEncodingLabel)) + scaled(2)},
               {ResultEncodingCombo, listWidth(ResultEncodingCombo)}};
    const int from = left + scaled(90 + 63 + 4);
    const int to = left + pageWidth - scaled(24);
    int needed = 0;
    for (const auto &option : row)
        needed += option.width;
    // The spare room is halved because there are two gaps to fill, before and after the
    // punctuation box; the encoding's label sits close to its list instead. With 313 pixels of
    // room and 293 needed, each gap is 10. If the room is too small, the gap stays at 2 scaled
    // pixels and the row runs over.
    const int gap = std::max(scaled(2), (to - from - needed) / 2);
    int x = from;
    for (const auto &option : row) {
        const bool list = option.id == CountCombo || option.id == ResultEncodingCombo;
        // A combo box's height counts its dropped-down list, so the lists get 200; the closed
        // field sets its own height from the font.
        place(item(option.id), x, rowMiddle - fieldHeight / 2, option.width, list ? scaled(200) : fieldHeight);
        x += option.width + (option.id == ResultEncodingLabel ? scaled(1) : gap);
    }
    // Right of the Process button, which starts at 344, is 75 wide and has its middle near 19 +
    // 12.
    place(item(AmbiguousWideCheck), left + scaled(344 + 75 + 4), top + scaled(19 + 12) - fieldHeight / 2,
          textWidth(item(AmbiguousWideCheck)) + checkRoom, fieldHeight);
    // Halfway between the lower edge of the width box, 53 + 20 = 73, and the end of the group at
    // 107, which is 90 at 96 dots per inch.
    const int secondMiddle = top + (scaled(73) + commandHeight) / 2;
    place(item(ParagraphsLabel), left + scaled(24), secondMiddle - fieldHeight / 2,
          textWidth(item(ParagraphsLabel)) + scaled(2), fieldHeight);
    const int paragraphsWidth = listWidth(ParagraphsCombo);
    place(item(ParagraphsCombo), left + scaled(90), secondMiddle - fieldHeight / 2, paragraphsWidth, scaled(200));
    // The check box lines up under the count list, unless a wide paragraphs list reaches further,
    // in which case it follows that list.
    place(item(IndentCheck), std::max(from, left + scaled(90) + paragraphsWidth + scaled(4)),
          secondMiddle - fieldHeight / 2, textWidth(item(IndentCheck)) + checkRoom, fieldHeight);
    const int lineEndWidth = listWidth(LineEndCombo);
    // The loop added one gap after its last control, so x - gap is the right edge of the encoding
    // list.
    const int lineEndX = x - gap - lineEndWidth; // right-aligned with the encoding
    place(item(LineEndCombo), lineEndX, secondMiddle - fieldHeight / 2, lineEndWidth, scaled(200));
    const int lineEndLabelWidth = textWidth(item(LineEndLabel)) + scaled(2);
    place(item(LineEndLabel), lineEndX - scaled(1) - lineEndLabelWidth, secondMiddle - fieldHeight / 2,
          lineEndLabelWidth, fieldHeight);
    ::SelectObject(dc, was);
    ::ReleaseDC(m_window, dc);
    // The labels' text sits in the middle of their fields.
    for (const Control label : {WidthLabel, ResultEncodingLabel, ParagraphsLabel, LineEndLabel}) {
        ::SetWindowLongPtrW(item(label), GWL_STYLE, ::GetWindowLongPtrW(item(label), GWL_STYLE) | SS_CENTERIMAGE);
    }

    at(UpdateSiteLabel, 184, 176, 152, 16);
    // These buttons are measured from the right and bottom edges of the window, so they keep their
    // distance to that corner as it grows.
    place(item(ToolsButton), width - scaled(318), height - scaled(50), scaled(112), scaled(25));
    place(item(UpdateButton), width - scaled(189), height - scaled(50), scaled(75), scaled(25));
    place(item(ExitButton), width - scaled(99), height - scaled(50), scaled(75), scaled(25));
    ::InvalidateRect(m_window, nullptr, TRUE);
}

// Shows the controls of page 0, the main one, or page 1, and hides the others. A change of the
// count list calls it with 0 as well, only to bring the ambiguous-width box up to date.
void MainWindow::showPage(int page)
{
    // A control added to the main page must be listed here too, or it stays visible on the other
    // page. The ambiguous-width box is absent because it has a condition of its own: it shows only
    // while the count is by columns.
    const Control mainPage[]
        = {CommandGroup,    TextGroup,   PathEdit,         BrowseButton,        ProcessButton,       WidthLabel,
           WidthEdit,       CountCombo,  PunctuationCheck, ResultEncodingLabel, ResultEncodingCombo, ParagraphsLabel,
           ParagraphsCombo, IndentCheck, LineEndLabel,     LineEndCombo,        TextAreaControl};
    for (const Control id : mainPage)
        ::ShowWindow(::GetDlgItem(m_window, id), page == 0 ? SW_SHOW : SW_HIDE);
    const LRESULT count = ::SendMessageW(::GetDlgItem(m_window, CountCombo), CB_GETCURSEL, 0, 0);
    const bool columns = page == 0
        && ::SendMessageW(::GetDlgItem(m_window, CountCombo), CB_GETITEMDATA, WPARAM(count), 0)
            == LPARAM(CountBy::Columns);
    ::ShowWindow(::GetDlgItem(m_window, AmbiguousWideCheck), columns ? SW_SHOW : SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_window, UpdateSiteLabel), page == 1 ? SW_SHOW : SW_HIDE);
}

// Looks at a message before it is dispatched and returns true if it has been used up here. The
// tests of m_textArea are needed because WM_DESTROY drops it while messages may still come.
bool MainWindow::preTranslate(MSG &message)
{
    if (!m_work && m_textArea && m_textArea->takeInput(message))
        return true;
    if (message.message != WM_KEYDOWN)
        return false;
    HWND focus = ::GetFocus();
    // The text area had the first look at the key above; a Tab it did not take moves the focus on,
    // or back with Shift, so the keyboard does not get stuck in it.
    if (message.wParam == VK_TAB && m_textArea && focus == m_textArea->handle()) {
        const bool back = ::GetKeyState(VK_SHIFT) < 0;
        ::SetFocus(::GetNextDlgTabItem(m_window, focus, back ? TRUE : FALSE));
        return true;
    }
    // Enter presses the button that has the focus.
    if (message.wParam == VK_RETURN && focus && ::GetParent(focus) == m_window) {
        wchar_t kind[16];
        ::GetClassNameW(focus, kind, 16);
        // Group boxes and check boxes are of the button class too, so the type in the style
        // decides: plain and default push buttons are 0 and 1, while an automatic check box is 3
        // and is left alone.
        if (::lstrcmpiW(kind, WC_BUTTONW) == 0
            && (::GetWindowLongPtrW(focus, GWL_STYLE) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) {
            ::SendMessageW(focus, BM_CLICK, 0, 0);
            return true;
        }
    }
    return false;
}

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The first message that carries the object given to CreateWindowExW. m_window must be set
    // here, as handle() uses it for the messages sent before the constructor gets the handle back.
    if (message == WM_NCCREATE) {
        auto *self = static_cast<MainWindow *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        self->m_window = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto *self = reinterpret_cast<MainWindow *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE, when no object is known
    // yet.
    return self ? self->handle(message, wParam, lParam) : ::DefWindowProcW(window, message, wParam, lParam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (m_work)
            return 0; // the window takes no command while it works
        switch (LOWORD(wParam)) {
        case BrowseButton:
            browse();
            return 0;
        case ProcessButton:
            process();
            return 0;
        case ExitButton:
            ::SendMessageW(m_window, WM_CLOSE, 0, 0);
            return 0;
        case UpdateButton:
            openSite(programInfo::updateSiteHost);
            return 0;
        case ToolsButton:
            openSite(programInfo::toolsSiteHost);
            return 0;
        case CountCombo:
            // A combo box also reports focus, opening and closing through WM_COMMAND; only a
            // change of the choice matters.
            if (HIWORD(wParam) == CBN_SELCHANGE)
                showPage(0);
            return 0;
        }
        break;
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR *>(lParam)->idFrom == Pages
            && reinterpret_cast<NMHDR *>(lParam)->code == TCN_SELCHANGE)
            showPage(int(::SendMessageW(::GetDlgItem(m_window, Pages), TCM_GETCURSEL, 0, 0)));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return onSky(wParam);
    case WM_CTLCOLOREDIT: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, sky::Text);
        ::SetBkColor(dc, sky::Entry);
        return reinterpret_cast<LRESULT>(sky::entryBrush());
    }
    case WM_CTLCOLORLISTBOX:
        return reinterpret_cast<LRESULT>(sky::entryBrush());
    case WM_SIZE:
        layOut();
        return 0;
    // The window cannot be dragged smaller than the size it starts with, for which the layout's
    // fixed places are made.
    case WM_GETMINMAXINFO: {
        RECT frame{0, 0, scaled(506), scaled(508)};
        ::AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT, UINT(m_dpi));
        auto *limits = reinterpret_cast<MINMAXINFO *>(lParam);
        limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
    case WM_DPICHANGED: {
        // The new scale is stored first, because the fonts and the layout are both worked out from
        // it.
        m_dpi = HIWORD(wParam);
        setFonts();
        const RECT *suggested = reinterpret_cast<RECT *>(lParam);
        ::SetWindowPos(m_window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        // Called outright, since SetWindowPos() sends WM_SIZE only if the size changes, and the
        // controls must be laid out for the new scale in any case.
        layOut();
        return 0;
    }
    case WM_SETCURSOR:
        if (m_work) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
            // TRUE ends the handling here, so the default does not put the arrow back.
            return TRUE;
        }
        break;
    case WM_DROPFILES: {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        // Only the first of the dropped files is taken. The length asked for leaves out the
        // closing zero, hence the one more.
        std::vector<wchar_t> name(::DragQueryFileW(drop, 0, nullptr, 0) + 1);
        ::DragQueryFileW(drop, 0, name.data(), UINT(name.size()));
        ::DragFinish(drop);
        // The drop is read and released even during work, as its memory is handed to the receiver;
        // the name is then left unused.
        if (!m_work)
            open(nameOfWide(name.data()));
        return 0;
    }
    case WM_COPYDATA: {
        const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
        if (data->dwData != HandedOverFile || data->cbData % sizeof(wchar_t) != 0)
            return FALSE;
        // The name comes without a closing zero, so its length follows from the byte count: 6
        // bytes are 3 characters. It is copied because the data is valid only while this message
        // is handled.
        const std::wstring name(static_cast<const wchar_t *>(data->lpData), data->cbData / sizeof(wchar_t));
        if (::IsIconic(m_window))
            ::ShowWindow(m_window, SW_RESTORE);
        ::SetForegroundWindow(m_window);
        if (!m_work)
            open(nameOfWide(name));
        return TRUE;
    }
    case WM_TIMER:
        // A timer repeats until it is killed, and this one is wanted once.
        if (wParam == ProgressDue) {
            ::KillTimer(m_window, ProgressDue);
            showProgress();
        } else if (wParam == ProgressTick && m_work && m_work->progressBox) {
            ::SendMessageW(::GetDlgItem(m_work->progressBox, 2), PBM_SETPOS, WPARAM(m_work->progress.fraction() * 1000),
                           0);
        }
        return 0;
    case WorkEnded:
        workEnded();
        return 0;
    case WM_CLOSE:
        // Closing during the work cancels it; the window goes once it has stopped.
        if (m_work) {
            // workEnded() sees this flag and destroys the window. Doing so here would take the
            // text area away from under the worker, which may be using it.
            m_work->closing = true;
            m_work->progress.cancel();
            return 0;
        }
        ::DestroyWindow(m_window);
        return 0;
    case WM_CONTEXTMENU:
        if (m_textArea && reinterpret_cast<HWND>(wParam) == m_textArea->handle() && !m_work) {
            m_textArea->showMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        break;
    // A parent gets WM_DESTROY before its children are destroyed, which is what makes this the
    // right moment.
    case WM_DESTROY:
        // The text area lets go of its documents while its control is still there.
        m_textArea.reset();
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(m_window, message, wParam, lParam);
}

void MainWindow::setPanel(int panel, const std::string &text) const
{
    ::SendMessageW(::GetDlgItem(m_window, StatusBar), SB_SETTEXTW, WPARAM(panel),
                   reinterpret_cast<LPARAM>(wideOf(text).c_str()));
}

// Where the result went, in the third panel; a path too long for it loses letters in
// its middle, as on Linux, its file's name and the words before it kept. Empty: none.
void MainWindow::showResultPath(const std::string &path) const
{
    if (path.empty()) {
        setPanel(2, {});
        return;
    }
    HWND status = ::GetDlgItem(m_window, StatusBar);
    // The text around an empty path is the lead-in alone; it is measured apart so that only the
    // path gets shortened.
    const std::wstring before = wideOf(windowTexts::writtenTo(""));
    std::wstring shown = wideOf(path);
    RECT room{};
    ::SendMessageW(status, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&room));
    HDC dc = ::GetDC(status);
    // The measuring must use the bar's own font, as setFonts() does not give it m_font.
    const HGDIOBJ was = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(status, WM_GETFONT, 0, 0)));
    SIZE beforeSize{};
    ::GetTextExtentPoint32W(dc, before.c_str(), int(before.size()), &beforeSize);
    // With a panel 300 wide and a lead-in of 60 at 96 dots per inch, the path gets 300 - 60 - 8 =
    // 232 pixels.
    room.right -= beforeSize.cx + scaled(8); // the words before it, and the panel's own margins
    shown.resize(shown.size() + 4);          // DT_MODIFYSTRING may write "..." in place
    ::DrawTextW(dc, shown.data(), -1, &room,
                DT_CALCRECT | DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_SINGLELINE | DT_NOPREFIX);
    shown.resize(std::wcslen(shown.c_str())); // up to what DrawTextW left
    ::SelectObject(dc, was);
    ::ReleaseDC(status, dc);
    ::SendMessageW(status, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>((before + shown).c_str()));
}

void MainWindow::showError(const std::string &message) const
{
    ::MessageBoxW(m_window, wideOf(windowTexts::errorBoxText(message)).c_str(), wideOf(programInfo::name).c_str(),
                  MB_OK | MB_ICONERROR);
}

void MainWindow::browse()
{
    // Room for the longest paths Windows takes. The zero at its start means that no name is
    // proposed in the dialog.
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring folder = wideOf(m_lastFolder);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = m_window;
    // The filter is a list of pairs, label and pattern, closed by an empty string: the literal's
    // own final zero supplies that second zero.
    dialog.lpstrFilter = L"txt(*.txt)\0*.txt\0";
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Zero covers a cancelled dialog as well as a failed one; both leave the window as it was.
    if (!::GetOpenFileNameW(&dialog))
        return;
    open(nameOfWide(name.data()));
}

// Loads a file beside the window and shows it once it is complete. It is reached from the dialog,
// a drop and a later start's message, each of them only while no work runs, as runBeside()
// requires.
void MainWindow::open(const std::string &path)
{
    if (isStreamOrDevice(path)) {
        showError(windowTexts::needsRegularFile());
        return;
    }
    struct Loaded
    {
        std::unique_ptr<DocumentLoader> document;
        std::int64_t records = 0;
        TextEncoding encoding = TextEncoding::Utf8;
    };
    // Shared by the two steps, since std::function needs closures that can be copied and a
    // unique_ptr captured directly cannot be. The worker writes it, and the window's thread reads
    // it only after joining, so it needs no lock.
    auto loaded = std::make_shared<Loaded>();
    const TextArea *textArea = m_textArea.get();
    // Reading the file, then filling the new document: the window changes only once
    // both are done, and only if the user did not cancel meanwhile.
    runBeside(
        windowTexts::reading(readableName(fileNameOf(path))),
        [path, loaded, textArea](Progress &progress) {
            // Reading the file and filling the document count as one stage each, so the bar runs
            // once over both.
            progress.setStageCount(2);
            LoadedText text = loadTextFile(path, &progress);
            loaded->records = text.records;
            loaded->encoding = text.encoding;
            loaded->document = textArea->newDocument(std::ptrdiff_t(text.utf8.size()));
            fill(*loaded->document, text.utf8, progress);
        },
        [this, path, loaded] {
            m_textArea->showLoaded(*loaded->document);
            ::SetWindowTextW(::GetDlgItem(m_window, PathEdit), wideOf(readableName(path)).c_str());
            // Set only after a full load, so process() names its result after the file whose text
            // is on show, even if a later load fails or is cancelled.
            m_sourcePath = path;
            m_sourceEncoding = loaded->encoding;
            m_lastFolder = folderOf(path);
            setPanel(0, windowTexts::recordCount(loaded->records));
        });
}

// The job that the controls describe.
CutJob MainWindow::cutJob() const
{
    CutJob job;
    wchar_t width[256];
    ::GetWindowTextW(::GetDlgItem(m_window, WidthEdit), width, 256);
    job.width = parseInteger(nameOfWide(width));
    for (const ChoiceList &list : ChoiceLists) {
        HWND combo = ::GetDlgItem(m_window, list.combo);
        // The value comes from the row's item data and not from its position, matching what
        // fillChoices() stored.
        jobOption(list.option)
            ->set(job,
                  int(::SendMessageW(combo, CB_GETITEMDATA, WPARAM(::SendMessageW(combo, CB_GETCURSEL, 0, 0)), 0)));
    }
    const auto checked
        = [this](Control id) { return ::SendMessageW(::GetDlgItem(m_window, id), BM_GETCHECK, 0, 0) == BST_CHECKED; };
    // The box keeps its tick while it is hidden, so the count is tested as well; otherwise an
    // unseen setting would change the cut.
    job.rule.ambiguousWide = job.rule.count == CountBy::Columns && checked(AmbiguousWideCheck);
    job.rule.punctuation = checked(PunctuationCheck);
    job.rule.indent = checked(IndentCheck) ? 2 : KeepIndent;
    return job;
}

// Cuts the text now in the text area, not the file on disk, so edits made after loading count.
// With no file opened, m_sourcePath is empty and the text is taken as UTF-8.
void MainWindow::process()
{
    CutJob job;
    // The controls are read before anything changes, so a value that is refused leaves the text
    // area editable and starts no work.
    try {
        job = cutJob();
    } catch (const Error &e) {
        showError(e.message());
        return;
    }
    // The text area takes no input while the work runs, so its text stays put.
    m_textArea->setReadOnly(true);
    const TextArea::Parts shown = m_textArea->shownText();
    const std::string resultPath = resultFileName(m_sourcePath);
    const TextEncoding readFrom = m_sourcePath.empty() ? TextEncoding::Utf8 : m_sourceEncoding;
    struct Outcome
    {
        PendingResult result;
        std::unique_ptr<DocumentLoader> document;
        std::int64_t pieces = 0;
    };
    auto outcome = std::make_shared<Outcome>();
    // The closure keeps a reference to this, so the text area must outlive the worker; the
    // handling of WM_CLOSE sees to that.
    const scintilla::Calls &documents = m_textArea->documentFactory();
    // The cut text goes to the result file, beside its final name, and to a new
    // document; the file and the text area change together at the end, and only if
    // the user did not cancel meanwhile.
    runBeside(
        windowTexts::processing(),
        [shown, job, readFrom, resultPath, sourcePath = m_sourcePath, outcome, &documents](Progress &progress) {
            const std::string_view parts[] = {shown.before, shown.after};
            // The bound is worked out from the text and the job before the cut, so the new
            // document knows its size from the start.
            DocumentSink document(documents, cutSizeBound(parts, job));
            // The text area's display breaks are no line ends of the text.
            TextJobDone done = cutTextToFile({parts, job, LoneLf::IsADisplayBreak, readFrom, sourcePath, resultPath},
                                             document, &progress);
            outcome->pieces = done.summary.pieces;
            outcome->result = std::move(done.result);
            outcome->document = document.takeDocument();
        },
        [this, outcome, resultPath] {
            // If this throws, workEnded() shows the message and the text area keeps its old text.
            // A write error held in the result is different: the cut text is still shown, the path
            // panel is emptied, and the message comes last.
            outcome->result.commit();
            const std::optional<std::string> &writeError = outcome->result.writeError();
            m_textArea->showReplacement(*outcome->document);
            setPanel(1, windowTexts::lineCount(outcome->pieces));
            showResultPath(writeError ? std::string() : readableName(absoluteName(resultPath)));
            if (writeError)
                showError(*writeError);
        });
}

// Runs `work` on a thread of its own and later `done` on the window's thread, the latter only if
// the work neither failed nor was cancelled. m_work must be empty on entry, for replacing a Work
// whose thread still runs would end the program.
void MainWindow::runBeside(const std::string &label, std::function<void(Progress &)> work, std::function<void()> done)
{
    m_work = std::make_unique<Work>();
    m_work->done = std::move(done);
    m_work->label = label;
    // A plain pointer is enough, because both workEnded() and the destructor join the thread
    // before the Work goes.
    Work *state = m_work.get();
    HWND window = m_window;
    m_work->thread = std::thread([state, window, work = std::move(work)] {
        // An exception leaving a thread's function ends the program, so errors are stored here and
        // shown by workEnded(). The closing message is posted, not sent: a sent one would wait for
        // the window's thread, which may itself be waiting in join().
        try {
            work(state->progress);
        } catch (const Cancelled &) {
            // A cancellation is marked on the progress here too, because that mark is what
            // workEnded() goes by when it skips `done`.
            state->progress.cancel();
        } catch (const Error &e) {
            state->error = e.message();
        } catch (const std::bad_alloc &) {
            state->error = messages::outOfMemory();
        }
        ::PostMessageW(window, WorkEnded, 0, 0);
    });
    ::SetTimer(m_window, ProgressDue, 1000, nullptr);
    // Setting the pointer to where it already is makes the system ask for its shape again, and
    // handle() answers with the busy cursor, without the user moving the mouse.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::SetCursorPos(cursor.x, cursor.y); // the busy cursor at once
}

void MainWindow::showProgress()
{
    // A timer message already in the queue is still delivered after KillTimer(), so the work may
    // be over by now.
    if (!m_work)
        return;
    RECT window{};
    ::GetWindowRect(m_window, &window);
    const int width = scaled(300);
    const int height = scaled(120);
    // Shown once its controls are in it: a click on the box finds its 取消 there.
    HWND box = ::CreateWindowExW(WS_EX_DLGMODALFRAME, L"VellomarProgress", wideOf(programInfo::name).c_str(),
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU, (window.left + window.right - width) / 2,
                                 (window.top + window.bottom - height) / 2, width, height, m_window, nullptr,
                                 m_instance, nullptr);
    ::SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_work->progress));
    // Places the box's controls, given at 96 dots per inch. The pointer stored just above aims
    // into m_work, so the box must go before the Work does, as it does in workEnded().
    const auto make
        = [&](const wchar_t *kind, int id, const std::string &text, DWORD style, int x, int y, int w, int h) {
              HWND control = ::CreateWindowExW(0, kind, wideOf(text).c_str(), WS_CHILD | WS_VISIBLE | style, scaled(x),
                                               scaled(y), scaled(w), scaled(h), box,
                                               reinterpret_cast<HMENU>(intptr_t(id)), m_instance, nullptr);
              ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
              return control;
          };
    make(WC_STATICW, 1, m_work->label, SS_LEFT, 12, 10, 270, 16);
    // The bar must be made before the button: IDCANCEL is 2 as well, and the lookup of control 2
    // for the ticks takes the first child with that id. Its range of 1000 matches the fraction
    // times 1000 that the ticks send, so a quarter done is 250.
    HWND bar = make(PROGRESS_CLASSW, 2, "", 0, 12, 32, 270, 16);
    ::SendMessageW(bar, PBM_SETRANGE32, 0, 1000);
    make(WC_BUTTONW, IDCANCEL, windowTexts::cancel(), BS_PUSHBUTTON | WS_TABSTOP, 207, 56, 75, 25);
    m_work->progressBox = box;
    ::ShowWindow(box, SW_SHOW);
    ::SetTimer(m_window, ProgressTick, 50, nullptr);
}

// Ends the work on the window's thread: it joins the worker, clears the progress box and then
// decides, in this order, between closing, an error, a cancellation and the closing step.
void MainWindow::workEnded()
{
    ::KillTimer(m_window, ProgressDue);
    ::KillTimer(m_window, ProgressTick);
    // Moved out first, so the window counts as idle again before a message box or `done` runs. The
    // local pointer then frees the Work on every way out.
    std::unique_ptr<Work> work = std::move(m_work);
    work->thread.join();
    if (work->progressBox)
        ::DestroyWindow(work->progressBox);
    // Undoes what process() set, and does so before the outcomes part, so that an error or a
    // cancellation also leaves the text editable.
    m_textArea->setReadOnly(false);
    // Closing comes before the other outcomes, so no message appears for a window on its way out.
    // DestroyWindow() drops the text area through WM_DESTROY, so nothing may use it afterwards.
    if (work->closing) {
        ::DestroyWindow(m_window);
        return;
    }
    if (work->error) {
        showError(*work->error);
        return;
    }
    // Also true if the user cancelled after the worker had finished but before its message was
    // handled; the result is then dropped uncommitted and the old text stays.
    if (work->progress.isCancelled())
        return;
    try {
        work->done();
    } catch (const Error &e) {
        showError(e.message());
    }
}

void MainWindow::openSite(std::string_view host)
{
    const std::string address = windowTexts::siteAddress(host, programInfo::version);
    // The handle returned is no real one but a number, kept for old programs, so it is compared as
    // an integer.
    const auto opened = reinterpret_cast<intptr_t>(
        ::ShellExecuteW(m_window, L"open", wideOf(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32) // nothing took the address: the user may copy it (Ctrl+C copies a box's text)
        ::MessageBoxW(m_window, wideOf(windowTexts::copyTheAddress(address)).c_str(), wideOf(programInfo::name).c_str(),
                      MB_OK | MB_ICONINFORMATION);
}

} // namespace vellomar::win32
