#pragma once

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#include <unistd.h>
#endif

// Between a temporary name's making and the cleanup at the program's end (a signal,
// Ctrl-C, the console closing), which may come at any moment on another thread: a
// name is counted while it is made, and the cleanup waits for those in making, so
// that each is either known to it or never made; none starts once it has begun.

namespace vellomar {

inline std::atomic<int> namesInMaking{0};
inline std::atomic<bool> namesEnding{false};

// Held while one name is made and made known.
class MakingName
{
public:
    MakingName()
    {
        namesInMaking.fetch_add(1);
        if (namesEnding.load()) {
            namesInMaking.fetch_sub(1);
            for (;;) // the program ends in a moment
#ifdef _WIN32
                ::Sleep(INFINITE);
#else
                ::pause();
#endif
        }
    }
    ~MakingName()
    {
        namesInMaking.fetch_sub(1);
    }
    MakingName(const MakingName &) = delete;
    MakingName &operator=(const MakingName &) = delete;
};

// Called by the cleanup first: no name starts from now on, and those in making are
// done within a second. Not longer: the thread that caught the signal may be one of
// them, and then its name is known already or never comes. Safe in a signal handler.
inline void stopMakingNames() noexcept
{
    namesEnding.store(true);
#ifdef _WIN32
    const ULONGLONG start = ::GetTickCount64();
    while (namesInMaking.load() > 0 && ::GetTickCount64() - start < 1000)
        ::Sleep(1);
#else
    struct timespec start
    {
    };
    struct timespec now
    {
    };
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    while (namesInMaking.load() > 0) {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec > 1)
            break;
    }
#endif
}

} // namespace vellomar
