// Loaded into vellomar-cli by a test (LD_PRELOAD): each linkat() takes 50 ms more once
// done, so that a signal is likely to come while a file just linked has a name of
// its own, before it is renamed into place.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

// The system names its parameters in its own reserved words.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    using Linkat = int (*)(int, const char *, int, const char *, int);
    static const auto real = reinterpret_cast<Linkat>(::dlsym(RTLD_NEXT, "linkat"));
    const int result = real(fromFolder, from, toFolder, to, flags);
    ::usleep(50'000);
    return result;
}
