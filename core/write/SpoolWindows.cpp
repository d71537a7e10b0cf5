/*
 * Makes a spool under a random name, open to no one else while in use, and hands it out as a C
 * descriptor whose closing deletes it.
 */
#include "core/write/Spool.h"

#include "core/write/FileErrors.h"
#include "core/write/FileNames.h"
#include "core/write/WideNames.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <random>

namespace vellomar {

// A file of the temporary folder that the system removes when it is closed, whatever
// ends the program.
int openSpool(const std::string &what)
{
    thread_local std::minstd_rand random(std::random_device{}());
    const std::string folder = temporaryFolder();
    for (int tries = 0; tries < 100; ++tries) {
        const std::wstring name = systemPathOf(joinName(folder, "vellomar-cli." + std::to_string(random())));
        // CREATE_NEW refuses a name already taken, so an existing file is never opened or
        // overwritten.
        const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS)
                continue;
            throw temporaryFolderError(what, systemMessage(int(::GetLastError())));
        }
        // On success the descriptor owns the handle; on failure the handle must still be closed
        // here.
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
        if (fd < 0) {
            ::CloseHandle(handle);
            throw temporaryFolderError(what, systemMessage(ERROR_TOO_MANY_OPEN_FILES));
        }
        return fd;
    }
    // Reached only when 100 names in a row were taken.
    throw temporaryFolderError(what, systemMessage(ERROR_FILE_EXISTS));
}

} // namespace vellomar
