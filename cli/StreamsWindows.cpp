#include "cli/Streams.h"

#include "core/pipeline/Files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

// Windows: the arguments as UTF-16, messages to a console in Unicode, everything else
// in UTF-8, and the standard streams in binary, so that a result's bytes pass as they
// are.

namespace vellomar::cli {

namespace {

// Ctrl-C, Ctrl-Break, or the console closing: the temporary files go first, then the
// system ends the program as it would have.
BOOL WINAPI removeTemporaryFilesOnEnd(DWORD)
{
    removeTemporaryFiles();
    return FALSE;
}

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

void writeTo(DWORD which, std::string_view text)
{
    const HANDLE handle = ::GetStdHandle(which);
    if (isConsole(handle)) {
        const std::wstring wide = wideOf(text);
        DWORD written = 0;
        ::WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
    static_cast<void>(writeToStandardOutput(text.data(), std::ptrdiff_t(text.size()), which == STD_ERROR_HANDLE));
}

} // namespace

void setUpProcess()
{
    for (const int fd : {0, 1, 2})
        ::_setmode(fd, _O_BINARY);
    noteStartingState();
    ::SetConsoleCtrlHandler(removeTemporaryFilesOnEnd, TRUE);
}

// The console's handler runs on a thread of its own, whichever thread is at work.
void keepSignalsFromThisThread() { }

std::vector<std::string> argumentsOf(int, char **)
{
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i)
        arguments.push_back(nameOfWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void complain(std::string_view message)
{
    writeMessage("vellomar-cli: " + std::string(message) + "\n");
}

void writeMessage(std::string_view text)
{
    writeTo(STD_ERROR_HANDLE, text);
}

void writeOutput(std::string_view text)
{
    writeTo(STD_OUTPUT_HANDLE, text);
}

bool isTerminal(bool errorStream)
{
    return isConsole(::GetStdHandle(errorStream ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE));
}

int closeStandardOutput()
{
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (::GetFileType(out) == FILE_TYPE_DISK && !::FlushFileBuffers(out))
        return int(::GetLastError());
    return 0;
}

} // namespace vellomar::cli
