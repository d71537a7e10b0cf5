#include "core/write/ReplacingFile.h"

#include "core/write/Descriptor.h"
#include "core/write/FileErrors.h"
#include "core/write/FileNames.h"
#include "core/write/NamesInMaking.h"
#include "core/write/WideNames.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <iterator>
#include <random>
#include <utility>

// Windows: the new content goes to a hidden file beside the target's final name,
// which MoveFileExW puts in its place in one step on commit().

namespace vellomar {

namespace {

// The temporary names in being, for removeTemporaryNames(), which the console's
// handler of Ctrl-C and of its closing calls from a thread of its own.
struct NameSlot
{
    std::atomic<bool> taken{false};
    std::atomic<bool> ready{false};
    wchar_t name[32768];
};
NameSlot nameSlots[64];

std::wstring temporaryNameBeside(const std::wstring &final)
{
    static constexpr wchar_t Letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand random(std::random_device{}());
    std::size_t slash = final.find_last_of(L"\\/");
    slash = slash == std::wstring::npos ? 0 : slash + 1;
    std::wstring name = final.substr(0, slash) + L'.' + final.substr(slash).substr(0, 200) + L'.';
    for (int i = 0; i < 6; ++i)
        name += Letters[random() % (std::size(Letters) - 1)];
    return name;
}

// The file that `path` names, links and junctions followed as the system follows
// them; `path` itself where nothing stands there yet.
std::wstring finalPathOf(const std::wstring &path, DWORD &attributes, bool &exists)
{
    attributes = ::GetFileAttributesW(path.c_str());
    exists = attributes != INVALID_FILE_ATTRIBUTES;
    // Asked of every file that is there: not every system marks a link as a reparse
    // point (Wine's are the file system's own links).
    if (!exists || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return path;
    const HANDLE handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) { // a link to nothing: the file it names is made
        exists = false;
        return path;
    }
    std::wstring final(32768, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(handle, final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED);
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(handle, &info))
        attributes = info.dwFileAttributes;
    ::CloseHandle(handle);
    if (length == 0 || length >= final.size())
        return path;
    final.resize(length);
    return final;
}

} // namespace

void ReplacingFile::removeTemporaryNames() noexcept
{
    stopMakingNames();
    for (NameSlot &slot : nameSlots) {
        if (slot.ready.load(std::memory_order_acquire))
            ::DeleteFileW(slot.name);
    }
}

void ReplacingFile::setTemporaryName(const std::string &name)
{
    const std::wstring wide = systemPathOf(name);
    if (wide.size() >= std::size(nameSlots[0].name))
        return;
    for (;;) { // every slot taken waits for one to come free: the name must be known before it exists
        for (int i = 0; i < int(std::size(nameSlots)); ++i) {
            NameSlot &slot = nameSlots[i];
            if (slot.taken.exchange(true))
                continue;
            wide.copy(slot.name, wide.size());
            slot.name[wide.size()] = L'\0';
            slot.ready.store(true, std::memory_order_release);
            m_nameSlot = i;
            return;
        }
        ::Sleep(0);
    }
}

void ReplacingFile::forgetTemporaryName()
{
    if (m_nameSlot < 0)
        return;
    nameSlots[m_nameSlot].ready.store(false, std::memory_order_release);
    nameSlots[m_nameSlot].taken.store(false);
    m_nameSlot = -1;
}

ReplacingFile::ReplacingFile(std::string target, unsigned newFileMode)
    : m_target(std::move(target))
    , m_newFileMode(newFileMode)
{
}

ReplacingFile::~ReplacingFile()
{
    if (m_fd >= 0)
        ::_close(m_fd);
    if (!m_committed && !m_tempName.empty())
        ::DeleteFileW(wideOf(m_tempName).c_str());
    forgetTemporaryName();
}

bool ReplacingFile::fail(int error)
{
    m_error = systemMessage(error);
    return false;
}

bool ReplacingFile::open()
{
    if (isReservedName(m_target)) {
        m_error = messages::reservedName();
        return false;
    }
    DWORD attributes = 0;
    bool exists = false;
    const std::wstring final = finalPathOf(systemPathOf(m_target), attributes, exists);
    m_final = nameOfWide(final);
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        m_error = messages::isAFolder();
        return false;
    }
    // A result the user made read-only stays as it is.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return fail(ERROR_ACCESS_DENIED);
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring temporary;
    for (int tries = 0; tries < 100 && handle == INVALID_HANDLE_VALUE; ++tries) {
        temporary = temporaryNameBeside(final);
        // Known to removeTemporaryNames() before it exists.
        const MakingName making;
        setTemporaryName(nameOfWide(temporary));
        handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            forgetTemporaryName();
            if (error != ERROR_FILE_EXISTS)
                return fail(int(error));
        }
    }
    if (handle == INVALID_HANDLE_VALUE)
        return fail(ERROR_FILE_EXISTS);
    m_tempName = nameOfWide(temporary);
    m_fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (m_fd < 0) {
        ::CloseHandle(handle);
        return fail(ERROR_TOO_MANY_OPEN_FILES);
    }
    return true;
}

bool ReplacingFile::syncToDisk()
{
    return ::FlushFileBuffers(handleOf(m_fd)) != FALSE || fail(int(::GetLastError()));
}

bool ReplacingFile::commit(Sync sync)
{
    if (sync == Sync::ToDisk && !syncToDisk())
        return false;
    const int closed = closeDescriptor(m_fd);
    m_fd = -1;
    if (closed != 0)
        return fail(closed);
    const std::wstring from = wideOf(m_tempName);
    const std::wstring to = wideOf(m_final);
    // The new file is hidden until it takes the result's name.
    ::SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(int(::GetLastError()));
    m_committed = true;
    forgetTemporaryName();
    return true;
}

} // namespace vellomar
