// Times vellomar.exe's window as a user meets it, in process under Wine: the start
// until the window is drawn, Browse (the file loaded into the text area) and Process
// (cut, written and shown), each until the window is idle again, a key at the end of
// the loaded text and of the result until it is drawn, and the peak memory.
// Prints one line: "<file> <MB> start S browse S process S key MS MS peak MiB".
//   vellomar-window-bench-win32 <file>

#include "core/pipeline/Files.h"
#include "win32/MainWindow.h"

#include <Scintilla.h>

#include <commctrl.h>
#include <objbase.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

using namespace vellomar;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Handles messages until the window has nothing left to do.
void runUntilIdle(const win32::MainWindow &window)
{
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (!window.isWorking())
            return;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

// A key typed at the end of the text, until it is drawn; in milliseconds.
double keyAtTheEnd(const win32::MainWindow &window)
{
    const win32::TextArea &text = window.textArea();
    ::SetFocus(text.handle());
    text.send(SCI_DOCUMENTEND);
    runUntilIdle(window);
    const Clock::time_point start = Clock::now();
    ::SendMessageW(text.handle(), WM_CHAR, L'a', 0);
    ::UpdateWindow(text.handle());
    runUntilIdle(window);
    const double taken = secondsSince(start) * 1000;
    text.send(SCI_UNDO);
    return taken;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vellomar-window-bench-win32 <file>\n");
        return 2;
    }
    const Clock::time_point started = Clock::now();
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    Scintilla_RegisterClasses(instance);
    win32::MainWindow::registerClass(instance);
    win32::MainWindow window(instance);
    ::ShowWindow(window.handle(), SW_SHOW);
    ::UpdateWindow(window.handle());
    runUntilIdle(window);
    const double start = secondsSince(started);

    const std::string path = absoluteName(nameOfWide(argv[1]));
    Clock::time_point at = Clock::now();
    window.open(path);
    runUntilIdle(window);
    ::UpdateWindow(window.handle());
    const double browse = secondsSince(at);
    const double keyLoaded = keyAtTheEnd(window);
    at = Clock::now();
    window.process();
    runUntilIdle(window);
    ::UpdateWindow(window.handle());
    const double process = secondsSince(at);
    const double keyResult = keyAtTheEnd(window);

    PROCESS_MEMORY_COUNTERS memory{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory);
    WIN32_FILE_ATTRIBUTE_DATA file{};
    ::GetFileAttributesExW(argv[1], GetFileExInfoStandard, &file);
    const double megabytes = double((std::uint64_t(file.nFileSizeHigh) << 32) | file.nFileSizeLow) / 1e6;
    std::printf("%s %.1f MB start %.2f s browse %.2f s process %.2f s key %.1f ms %.1f ms peak %zu MiB\n",
                readableName(fileNameOf(path)).c_str(), megabytes, start, browse, process, keyLoaded, keyResult,
                std::size_t(memory.PeakWorkingSetSize >> 20));
    ::DestroyWindow(window.handle());
    return 0;
}
