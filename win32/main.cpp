// vellomar.exe: the window on Windows. One copy runs in a session (the named mutex
// "Vellomar"); a later start with a file hands it to the running window, which comes
// to the front, and one without a file ends at once.

#include "core/pipeline/Files.h"
#include "win32/MainWindow.h"

#include <Scintilla.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

using namespace vellomar;

namespace {

// The file named on the command line, if any (Explorer's Open with gives one).
std::wstring fileArgument()
{
    int count = 0;
    wchar_t **arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::wstring file = arguments && count > 1 ? arguments[1] : L"";
    ::LocalFree(arguments);
    return file;
}

// Hands `file`, made absolute here, to the window of the copy that runs.
void handOver(const std::wstring &file)
{
    HWND running = nullptr;
    // The first copy may still be making its window.
    for (int tries = 0; tries < 50 && !running; ++tries) {
        running = ::FindWindowW(win32::MainWindow::ClassName, nullptr);
        if (!running)
            ::Sleep(100);
    }
    if (!running)
        return;
    const std::wstring path = wideOf(absoluteName(nameOfWide(file)));
    COPYDATASTRUCT data{0x564C4D52, DWORD(path.size() * sizeof(wchar_t)), const_cast<wchar_t *>(path.data())};
    ::AllowSetForegroundWindow(ASFW_ANY);
    ::SendMessageW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

} // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, PWSTR /*lpCmdLine*/, int nShowCmd)
{
    const std::wstring file = fileArgument();
    // Held for the process's life, never closed: the system lets it go at the end.
    const HANDLE mutex = ::CreateMutexW(nullptr, TRUE, L"Vellomar");
    if (!mutex)
        return 0;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        if (!file.empty())
            handOver(file);
        return 0;
    }
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE); // for the dialogs and names
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    Scintilla_RegisterClasses(hInstance);
    win32::MainWindow::registerClass(hInstance);
    win32::MainWindow window(hInstance);
    ::ShowWindow(window.handle(), nShowCmd);
    ::UpdateWindow(window.handle());
    if (!file.empty())
        window.open(absoluteName(nameOfWide(file)));
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window.preTranslate(message) || ::IsDialogMessageW(window.handle(), &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    Scintilla_ReleaseResources();
    return int(message.wParam);
}
