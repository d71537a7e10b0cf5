#include "core/write/FileNames.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace vellomar {

namespace {

// `path` without "." parts, doubled slashes or a slash at its end, and with each ".."
// taking the part before it away ("/.." is "/"): as the text says, without asking the
// file system.
std::string cleanPath(std::string_view path)
{
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const std::string_view part = path.substr(from, i - from);
        from = i + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            continue;
        }
        if (part == ".." && absolute)
            continue;
        parts.push_back(part);
    }
    std::string clean = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            clean += '/';
        clean += parts[i];
    }
    return clean.empty() ? (path.empty() ? std::string() : std::string(".")) : clean;
}

} // namespace

bool isAbsoluteName(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

std::string absoluteName(std::string_view path)
{
    if (isAbsoluteName(path))
        return cleanPath(path);
    char here[PATH_MAX];
    if (!::getcwd(here, sizeof here))
        return cleanPath(path);
    return cleanPath(std::string(here) + '/' + std::string(path));
}

int currentFolderError()
{
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here))
        return 0;
    return errno == ERANGE ? ENAMETOOLONG : errno; // a path longer than any the system takes
}

std::string folderOf(std::string_view path)
{
    const std::string absolute = absoluteName(path);
    const std::size_t slash = absolute.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : absolute.substr(0, slash);
}

std::string joinName(std::string_view folder, std::string_view name)
{
    std::string joined(folder);
    if (joined.empty() || joined.back() != '/')
        joined += '/';
    return joined += name;
}

std::string systemMessage(int error)
{
    // The programs never set a locale for messages, so this is the C locale's English.
    char buffer[256];
    const char *message = ::strerror_r(error, buffer, sizeof buffer);
    return message;
}

std::string temporaryFolder()
{
    const char *set = std::getenv("TMPDIR");
    if (set && *set)
        return cleanPath(set);
    return "/tmp";
}

} // namespace vellomar
