#pragma once

#include <string>
#include <string_view>
#include <vector>

// vellomar-cli's standard streams, signals and start, for each system
// (StreamsPosix.cpp, StreamsWindows.cpp).

namespace vellomar::cli {

// Sets the process up before anything else runs: closed standard streams get a
// stand-in, the file side notes what it was given, a signal (or Ctrl-C, or the
// console closing) removes the temporary files first, and the memory of one FILE is
// kept for the next.
void setUpProcess();

// Called first on each thread of a batch but the first: a signal is taken by the
// first, so that its cleanup and the threads' new temporary names agree.
void keepSignalsFromThisThread();

// The arguments after the program's name, as the system gave them: bytes on POSIX,
// UTF-16 made UTF-8 on Windows.
std::vector<std::string> argumentsOf(int argc, char **argv);

// "vellomar-cli: <message>" on standard error.
void complain(std::string_view message);
// Text on standard error, and on standard output. To a Windows console it goes as
// Unicode, whatever its code page; elsewhere, and to a pipe or a file, as UTF-8.
void writeMessage(std::string_view text);
void writeOutput(std::string_view text);

// Whether standard output (or standard error) is a terminal, where names in report
// lines are shown readably rather than as their bytes.
bool isTerminal(bool errorStream);

// Closes standard output, and says whether everything written to it arrived (some
// file systems report a failed write only there): 0, or the system's error number.
int closeStandardOutput();

} // namespace vellomar::cli
