#pragma once

#include "core/base/Progress.h"
#include "core/pipeline/CutJob.h"
#include "core/pipeline/Files.h"
#include "win32/TextArea.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace vellomar::win32 {

// The program's window: the original's controls, captions and layout at 96 dots per
// inch, scaled by the monitor's, the options of the Linux window in the free room,
// and the status bar's panels. Browse loads a file, Process cuts the text area's text
// into the result file beside it and shows the cut; both run beside the window,
// which a progress box with 取消 covers past about a second.
class MainWindow
{
public:
    // The window's class, by which a later start finds it to hand its file over.
    static constexpr const wchar_t *ClassName = L"VellomarWindow";

    static void registerClass(HINSTANCE instance);
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow();
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    HWND handle() const { return m_window; }
    // Loads `path` (a name as FileNames.h holds it), as Browse would once chosen.
    void open(const std::string &path);
    // Process, as its button does.
    void process();
    // Whether Browse or Process is under way beside the window.
    bool isWorking() const { return m_work != nullptr; }
    const TextArea &textArea() const { return *m_textArea; }
    // Whether the message is the window's own to take first: Tab and Enter move on
    // and press buttons as in a dialog.
    bool preTranslate(MSG &message);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    void createControls();
    void nameControls() const;
    void fillChoices();
    void layOut();
    int scaled(int pixels) const { return ::MulDiv(pixels, m_dpi, 96); }
    void place(HWND control, int x, int y, int width, int height) const;
    void showPage(int page);
    void setFonts();

    void browse();
    CutJob cutJob() const;
    void openSite(std::string_view host);
    void showError(const std::string &message) const;
    void setPanel(int panel, const std::string &text) const;
    void showResultPath(const std::string &path) const;

    // Runs `work` beside the window, which takes no input meanwhile, then `done` on
    // the window's thread unless cancelled; an Error of either goes to the error box.
    void runBeside(const std::string &label, std::function<void(Progress &)> work, std::function<void()> done);
    void workEnded();
    void showProgress();

    HINSTANCE m_instance;
    HWND m_window = nullptr;
    int m_dpi = 96;
    HFONT m_font = nullptr;
    HFONT m_hostFont = nullptr;
    std::unique_ptr<TextArea> m_textArea;
    std::string m_sourcePath; // empty for a typed text
    TextEncoding m_sourceEncoding = TextEncoding::Utf8;
    std::string m_lastFolder;

    // The work under way beside the window.
    struct Work
    {
        Progress progress;
        std::thread thread;
        std::function<void()> done;
        std::optional<std::string> error;
        std::string label;
        HWND progressBox = nullptr;
        bool closing = false; // the window closes once it ends
    };
    std::unique_ptr<Work> m_work;
};

} // namespace vellomar::win32
