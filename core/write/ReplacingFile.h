#pragma once

#include <string>
#include <string_view>

#include <sys/stat.h>

namespace vellomar {

// Not QSaveFile: that always waits for the disk before the rename, and a batch of
// results need not.
//
// Replaces a regular file in one step. The new content goes to a file in the
// target's folder that has no name yet (or, where the file system cannot do that,
// a hidden temporary name) and is renamed over the target on commit(). Until then
// the target is untouched, and readers only ever see the earlier file or the whole
// new one. Destroyed without commit(), it leaves nothing behind.
//
// A symbolic link is followed, as the kernel would follow it: the file it points to is
// replaced, the link stays; a link of another user in a sticky folder that everyone
// may write to is not followed. Only a regular file is replaced: a pipe, a device or a
// socket is refused and left as it is. The earlier file's owner and group carry over
// where the process may set them, and its permission bits (0777), never set-user-ID,
// set-group-ID or sticky, where it has no other name and, in a shared folder, is of
// the user's group; otherwise, and for a new file, the result gets `newFileMode`
// (the source's bits; 0666 for a text of no file) less the umask. Windows keeps no
// such bits: there a new file takes its folder's permissions.
// The file that `path` names, symbolic links followed as the kernel would follow
// them; empty, with `error` set, where a link of another user in a shared folder is
// on the way.
std::string followLinks(std::string_view path, std::string &error);
// The same, with what lstat() said of the last name looked at (`last`), or the
// system's error number for it (`lastError`, else 0).
std::string followLinks(std::string_view path, std::string &error, struct stat &last, int &lastError);

class ReplacingFile
{
public:
    explicit ReplacingFile(std::string target, unsigned newFileMode = 0666);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // False when the file cannot be made; errorString() gives the system's reason.
    bool open();
    // The descriptor the content is written to, once open() has succeeded.
    int handle() const { return m_fd; }

    enum class Sync { ToDisk, LeftToSystem };
    // Puts the content in the target's place. With Sync::ToDisk it is on the disk
    // first, so it survives a power cut right after; either way the step is atomic.
    bool commit(Sync sync);
    // Puts what is written so far on the disk, ahead of a commit().
    bool syncToDisk();

    const std::string &errorString() const { return m_error; }

    // Removes the temporary names of every ReplacingFile not yet committed. Safe in
    // a signal handler, which a program calls it from before it ends on a signal:
    // a file made without a name needs nothing of the kind, but one with a
    // temporary name would stay behind.
    static void removeTemporaryNames() noexcept;

private:
    bool fail(int error);
    int linkUnderTemporaryName();
    void setTemporaryName(const std::string &name);
    void forgetTemporaryName();

    std::string m_target;   // as given
    unsigned m_newFileMode; // the permission bits of a new file, before the umask
    std::string m_final;    // the file replaced: symbolic links followed
    int m_folder = -1;      // the folder of m_final, by descriptor
    std::string m_tempName; // the new file's name in it, while it has one of its own
    int m_nameSlot = -1;    // where removeTemporaryNames() finds it
    int m_fd = -1;
    bool m_committed = false;
    std::string m_error;
};

} // namespace vellomar
