#include "core/write/ReplacingFile.h"

#include "core/write/FileErrors.h"
#include "core/write/FileNames.h"
#include "core/write/NamesInMaking.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vellomar {

namespace {

// A name beside the file named `fileName` that nobody is likely to use:
// ".<file name>.<6 letters>", the file name shortened where that would pass the
// system's limit of 255 bytes, so that every result name that fits has a temporary
// name that fits too. It is used relative to the folder's descriptor, so that the
// whole path of a result near the system's limit on paths needs no room for it.
std::string temporaryNameFor(std::string fileName)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr std::size_t NameMax = 255;
    if (fileName.size() + 8 > NameMax) {
        // Cut, and where that leaves part of a UTF-8 character at the end, before it.
        fileName.resize(NameMax - 8);
        std::size_t start = fileName.size();
        while (start > 0 && (static_cast<unsigned char>(fileName[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start > 0) {
            const unsigned lead = static_cast<unsigned char>(fileName[start - 1]);
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (fileName.size() - (start - 1) < length)
                fileName.resize(start - 1);
        }
    }
    thread_local std::minstd_rand random(std::random_device{}());
    std::string name = '.' + fileName + '.';
    for (int i = 0; i < 6; ++i)
        name += Letters[random() % (sizeof Letters - 1)];
    return name;
}

// Tries `attempt` on fresh temporary names beside `fileName` until one is not taken.
// Returns 0, or the system's error number.
template <typename Attempt>
int onFreshName(const std::string &fileName, std::string &name, Attempt attempt)
{
    int error = EEXIST;
    for (int tries = 0; tries < 100 && error == EEXIST; ++tries) {
        name = temporaryNameFor(fileName);
        if (attempt(name) == 0)
            return 0;
        error = errno;
    }
    name.clear();
    return error;
}

// The process's own user and group, asked once: it never changes them.
uid_t effectiveUser()
{
    static const uid_t user = ::geteuid();
    return user;
}

gid_t effectiveGroup()
{
    static const gid_t group = ::getegid();
    return group;
}

// The process's umask, which the programs never change, read once from /proc
// (setting it to read it, as umask() does, would change it for a moment for every
// thread); all bits where it cannot be read, so that the permissions are always set
// after.
mode_t processUmask()
{
    static const mode_t mask = [] {
        std::FILE *status = std::fopen("/proc/self/status", "re");
        if (!status)
            return mode_t(0777);
        char line[256];
        mode_t value = 0777;
        while (std::fgets(line, sizeof line, status)) {
            unsigned read = 0;
            if (std::sscanf(line, "Umask: %o", &read) == 1) {
                value = mode_t(read & 0777);
                break;
            }
        }
        std::fclose(status);
        return value;
    }();
    return mask;
}

// Whether `entry`, the link or file at `path`, may be someone else's plant, as the
// kernel's own guards (fs.protected_symlinks, fs.protected_regular) judge: it lies in
// a sticky folder that everyone may write to, and belongs neither to the user nor to
// the folder's owner. A link so planted would make the result replace a file of
// their choosing; a file so planted would keep its owner, who would read the result.
// The owner of the folder of `path` when it is a sticky folder that everyone may
// write to (as /tmp), else none.
std::optional<uid_t> sharedFolderOwner(const std::string &path)
{
    struct stat folderStat
    {
    };
    if (::stat(folderOf(path).c_str(), &folderStat) != 0)
        return std::nullopt; // the open that comes next reports it
    const bool shared = (folderStat.st_mode & S_ISVTX) != 0 && (folderStat.st_mode & S_IWOTH) != 0;
    return shared ? std::optional<uid_t>(folderStat.st_uid) : std::nullopt;
}

bool plantedInSharedFolder(const std::string &path, const struct stat &entry)
{
    if (entry.st_uid == effectiveUser())
        return false;
    const std::optional<uid_t> owner = sharedFolderOwner(path);
    return owner && entry.st_uid != *owner;
}

// Whether an earlier result's owner, group and permission bits may carry over to
// the new one: only where it is the one name of that file, and, in a shared folder,
// of the user's group. A second link may have been planted (a file of someone else's
// group, its bits open to them, linked at the result's name), and a group in a shared
// folder may be someone else's choice: the result is then a new file of the user's
// own, with the bits a new result takes.
bool mayCarryOver(const std::string &path, const struct stat &earlier)
{
    if (earlier.st_nlink != 1)
        return false;
    return earlier.st_gid == effectiveGroup() || !sharedFolderOwner(path);
}

bool mayFollow(const std::string &link)
{
    struct stat linkStat
    {
    };
    if (::lstat(link.c_str(), &linkStat) != 0)
        return true; // nothing to follow: the open that comes next reports it
    return !plantedInSharedFolder(link, linkStat);
}

// The temporary names in being, in a form that a signal handler may read: plain
// bytes, published by a flag once they are whole.
struct NameSlot
{
    std::atomic<bool> taken{false};
    std::atomic<bool> ready{false};
    int folder = -1;
    char name[NAME_MAX + 1];
};
NameSlot nameSlots[64];

} // namespace

void ReplacingFile::removeTemporaryNames() noexcept
{
    stopMakingNames();
    for (NameSlot &slot : nameSlots) {
        if (slot.ready.load(std::memory_order_acquire))
            ::unlinkat(slot.folder, slot.name, 0);
    }
}

// Every slot taken (more results being put in place at once than there are slots)
// waits for one to come free: the name must be known before it exists.
void ReplacingFile::setTemporaryName(const std::string &name)
{
    if (name.size() > NAME_MAX)
        return;
    for (;;) {
        for (int i = 0; i < int(std::size(nameSlots)); ++i) {
            NameSlot &slot = nameSlots[i];
            if (slot.taken.exchange(true))
                continue;
            std::memcpy(slot.name, name.c_str(), name.size() + 1);
            slot.folder = m_folder;
            slot.ready.store(true, std::memory_order_release);
            m_nameSlot = i;
            return;
        }
        std::this_thread::yield();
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
        ::close(m_fd);
    if (!m_committed && !m_tempName.empty())
        ::unlinkat(m_folder, m_tempName.c_str(), 0);
    forgetTemporaryName();
    if (m_folder >= 0)
        ::close(m_folder);
}

bool ReplacingFile::fail(int error)
{
    m_error = systemMessage(error);
    return false;
}

std::string followLinks(std::string_view path, std::string &error)
{
    struct stat last
    {
    };
    int lastError = 0;
    return followLinks(path, error, last, lastError);
}

namespace {

// Whether the link at `name` is an entry of a folder of descriptors (/proc/N/fd, a
// thread's, or /dev/fd, however reached): the kernel follows such a link to the open
// file itself, not by its text, which may name another file altogether (a source the
// program opened, a copy with no name). `real` gets it by its folder's real path.
bool isDescriptorEntry(const std::string &name, std::string &real)
{
    char folder[PATH_MAX];
    if (::realpath(folderOf(name).c_str(), folder) == nullptr)
        return false;
    const std::string_view path(folder);
    if (!path.starts_with("/proc/") || !path.ends_with("/fd"))
        return false;
    real = joinName(path, fileNameOf(name));
    return true;
}

} // namespace

std::string followLinks(std::string_view path, std::string &error, struct stat &last, int &lastError)
{
    std::string name = absoluteName(path);
    struct stat &info = last;
    lastError = ENOENT;
    for (int hops = 0; hops < 40; ++hops) {
        // Where a link leads to a descriptor's entry, open or not, it is judged by
        // what that names, never by the entry's text; `last` still tells of a link.
        if (std::string real; hops > 0 && isDescriptorEntry(name, real))
            return real;
        if (::lstat(name.c_str(), &info) != 0) {
            lastError = errno;
            break;
        }
        lastError = 0;
        if (!S_ISLNK(info.st_mode))
            break;
        if (std::string real; isDescriptorEntry(name, real))
            return real;
        if (!mayFollow(name)) {
            error = messages::otherUsersLink();
            return {};
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(name.c_str(), target.data(), target.size());
        if (length < 0)
            break;
        target.resize(std::size_t(length));
        name = absoluteName(isAbsoluteName(target) ? target : joinName(folderOf(name), target));
    }
    return name;
}

bool ReplacingFile::open()
{
    // A relative name whose folder cannot be named would land elsewhere: it stays
    // relative (absoluteName()), which is refused.
    const std::string absolute = absoluteName(m_target);
    if (!isAbsoluteName(absolute)) {
        m_error = messages::currentFolderUnnamed(systemMessage(currentFolderError()));
        return false;
    }
    // The last name looked at is the file itself, not a link: what lstat() said of
    // it is what stat() would.
    struct stat earlier
    {
    };
    int lookedError = 0;
    m_final = followLinks(absolute, m_error, earlier, lookedError);
    if (m_final.empty())
        return false;
    const bool replacing = lookedError == 0 && !S_ISLNK(earlier.st_mode);
    // A descriptor's entry where a result file belongs is never written through: it
    // may be a file the program opened itself, the source among them.
    if (std::string real; lookedError == 0 && S_ISLNK(earlier.st_mode) && isDescriptorEntry(m_final, real)) {
        m_error = messages::notRegularTarget();
        return false;
    }
    if (lookedError == 0 && S_ISLNK(earlier.st_mode)) // more links than are followed
        return fail(ELOOP);
    if (!replacing && lookedError != ENOENT)
        return fail(lookedError);
    if (replacing && S_ISDIR(earlier.st_mode))
        return fail(EISDIR);
    // A pipe, a device or a socket where a result file belongs is not written to:
    // another user may have put it there to receive the text, or to have it written
    // over a disk.
    if (replacing && !S_ISREG(earlier.st_mode)) {
        m_error = messages::notRegularTarget();
        return false;
    }
    if (replacing && plantedInSharedFolder(m_final, earlier)) {
        m_error = messages::otherUsersFile();
        return false;
    }
    // A result the user made read-only stays as it is, whoever runs the program:
    // its own permission bits say so, as access() does not for root.
    if (replacing && (earlier.st_mode & 0222) == 0)
        return fail(EACCES);
    if (replacing && ::access(m_final.c_str(), W_OK) != 0)
        return fail(errno);

    // The folder, held by descriptor: the temporary file is made and renamed within
    // it by short names.
    m_folder = ::open(folderOf(m_final).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return fail(errno);
    // A new file takes the source's permission bits less the umask, as cp makes a copy;
    // one that carries over the earlier file's is the owner's alone until they are
    // copied. A file made without a name can be looked in by nobody, and takes them at
    // once, unless the umask would take some away.
    const bool carriesOver = replacing && mayCarryOver(m_final, earlier);
    const mode_t mode = carriesOver ? 0600 : (m_newFileMode & 0777);
    bool modeCopied = false;
#ifdef O_TMPFILE
    // Naming the file later goes through /proc, so without it a temporary name is used.
    static const bool procShowsDescriptors = ::access("/proc/self/fd", X_OK) == 0;
    if (procShowsDescriptors) {
        const mode_t copied = earlier.st_mode & 0777;
        modeCopied = carriesOver && (copied & processUmask()) == 0;
        m_fd = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, modeCopied ? copied : mode);
        if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return fail(errno);
        modeCopied = modeCopied && m_fd >= 0;
    }
#endif
    if (m_fd < 0) {
        // Known to removeTemporaryNames() before it exists, so that a signal at any
        // moment finds it.
        const int error = onFreshName(fileNameOf(m_final), m_tempName, [&](const std::string &name) {
            const MakingName making;
            setTemporaryName(name);
            m_fd = ::openat(m_folder, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
            if (m_fd >= 0)
                return 0;
            forgetTemporaryName();
            return -1;
        });
        if (error != 0)
            return fail(error);
    }
    // The owner and the group carry over where the process may set them (root
    // re-making another user's result leaves it theirs), then the permission bits;
    // set-user-ID, set-group-ID and sticky never do.
    if (carriesOver && (earlier.st_uid != effectiveUser() || earlier.st_gid != effectiveGroup())) {
        // Where it may not give the file away, the process may still set its group.
        if (::fchown(m_fd, earlier.st_uid, earlier.st_gid) != 0)
            static_cast<void>(::fchown(m_fd, uid_t(-1), earlier.st_gid));
    }
    if (carriesOver && !modeCopied && ::fchmod(m_fd, earlier.st_mode & 0777) != 0)
        return fail(errno);
    return true;
}

// Gives a file made without a name a temporary one, so that rename() can move it.
// Returns 0, or the system's error number.
int ReplacingFile::linkUnderTemporaryName()
{
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    // Known to removeTemporaryNames() before it exists, so that a signal at any moment
    // finds it.
    return onFreshName(fileNameOf(m_final), m_tempName, [&](const std::string &name) {
        const MakingName making;
        setTemporaryName(name);
        if (::linkat(AT_FDCWD, self.c_str(), m_folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        forgetTemporaryName();
        return -1;
    });
}

bool ReplacingFile::syncToDisk()
{
    return ::fdatasync(m_fd) == 0 || fail(errno);
}

bool ReplacingFile::commit(Sync sync)
{
    if (sync == Sync::ToDisk && ::fdatasync(m_fd) != 0)
        return fail(errno);
    if (m_tempName.empty()) {
        if (const int error = linkUnderTemporaryName())
            return fail(error);
    }
    // Some file systems only report a failed write on close.
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0)
        return fail(errno);
    if (::renameat(m_folder, m_tempName.c_str(), m_folder, fileNameOf(m_final).c_str()) != 0)
        return fail(errno);
    m_committed = true;
    forgetTemporaryName();
    return true;
}

} // namespace vellomar
