#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vellomar {

// Asks the system to back the `capacity` bytes of room at `data` with huge pages where it can: a text
// of many megabytes then takes a few hundred page faults to fill instead of
// thousands, which is most of the time of filling it. Only the whole 2 MiB pages
// inside the room are affected, and only where the system leaves it to the program
// (Linux's transparent huge pages in "madvise" mode).
inline void adviseHugePages(char *data, std::size_t capacity)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HugePage = std::uintptr_t(1) << 21;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = begin + capacity;
    const std::uintptr_t from = (begin + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t to = end & ~(HugePage - 1);
    if (from < to)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE); // NOLINT(performance-no-int-to-ptr)
#else
    (void)data;
    (void)capacity;
#endif
}

} // namespace vellomar
