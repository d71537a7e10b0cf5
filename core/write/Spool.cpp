/*
 * Opens the file that ResultWriter fills, rewinds and copies to its stream.
 */
#include "core/write/Spool.h"

#include "core/write/FileErrors.h"
#include "core/write/FileNames.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace vellomar {

int openSpool(const std::string &what)
{
    const std::string folder = temporaryFolder();
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    // Reached also when O_TMPFILE is defined but its open fails; the errno reported below is then
    // mkostemp's, as unlink runs only on success.
    if (fd < 0) {
        std::string name = joinName(folder, "vellomar-cli.XXXXXX");
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    if (fd < 0)
        throw temporaryFolderError(what, systemMessage(errno));
    return fd;
}

} // namespace vellomar
