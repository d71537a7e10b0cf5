#include "cli/Streams.h"

#include "core/pipeline/Files.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

namespace vellomar::cli {

namespace {

// A standard stream closed by the caller (`>&-`) gets a stand-in that fails every
// use with "Bad file descriptor"; left closed, its number would go to the next file
// opened, and a result meant for standard output would be written into that file.
void standInForClosedStreams()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        const int standIn = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (standIn >= 0 && standIn != fd) {
            ::dup2(standIn, fd);
            ::close(standIn);
        }
    }
}

// Ended by a signal, the program first removes the temporary files it made, then
// ends as the signal would have ended it. A signal ignored from the start (nohup)
// stays ignored. A file grown past the limit on file sizes (ulimit -f) is a write
// error like any other, "File too large", rather than the end of the program; so is
// a pipe whose reader left.
void removeTemporaryFilesOnSignals()
{
    ::signal(SIGXFSZ, SIG_IGN);
    // A reader that leaves (`| head`) makes a write fail with "Broken pipe": the
    // report stops, or the FILE whose result went there fails, and the batch goes on.
    ::signal(SIGPIPE, SIG_IGN);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction previous
        {
        };
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action
        {
        };
        action.sa_handler = [](int caught) {
            removeTemporaryFiles();
            ::signal(caught, SIG_DFL);
            ::raise(caught);
        };
        ::sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

void setUpProcess()
{
    // The buffers of one FILE are freed and made again for the next: the memory stays
    // with the program meanwhile rather than go back to the system and come again.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    standInForClosedStreams();
    noteStartingState();
    removeTemporaryFilesOnSignals();
}

void keepSignalsFromThisThread()
{
    sigset_t signals;
    ::sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        ::sigaddset(&signals, signal);
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

std::vector<std::string> argumentsOf(int argc, char **argv)
{
    return {argv + 1, argv + argc};
}

void complain(std::string_view message)
{
    writeMessage("vellomar-cli: " + std::string(message) + "\n");
}

void writeMessage(std::string_view text)
{
    static_cast<void>(writeToStandardOutput(text.data(), std::ptrdiff_t(text.size()), true));
}

void writeOutput(std::string_view text)
{
    static_cast<void>(writeToStandardOutput(text.data(), std::ptrdiff_t(text.size())));
}

bool isTerminal(bool errorStream)
{
    return ::isatty(errorStream ? STDERR_FILENO : STDOUT_FILENO) == 1;
}

int closeStandardOutput()
{
    if (::close(STDOUT_FILENO) == 0 || errno == EINTR)
        return 0;
    return errno;
}

} // namespace vellomar::cli
