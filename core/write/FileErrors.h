#pragma once

#include "core/base/Error.h"
#include "core/write/FileNames.h"

#include <string>
#include <string_view>

// The messages that name files, made where files are opened and written.

namespace vellomar {

namespace messages {

// The reasons that complete "Cannot open file" and "Cannot create file".
inline std::string emptyFileName()
{
    return "The file name is empty";
}
inline std::string notRegularSource()
{
    return "Not a regular file";
}
inline std::string notRegularTarget()
{
    return "Not a regular file; it is left as it is";
}
inline std::string otherUsersLink()
{
    return "A symbolic link of another user in a shared folder is not followed";
}
inline std::string sourceIsTheResult()
{
    return "It is the file that standard output writes to, where the result goes";
}
inline std::string otherUsersFile()
{
    return "A file of another user in a shared folder is left as it is";
}
inline std::string currentFolderUnnamed(const std::string &reason)
{
    return "The current folder cannot be named: " + reason;
}
inline std::string nobodyReadsThePipe()
{
    return "Nobody reads from the pipe";
}
inline std::string cutShortWhileRead()
{
    return "It became shorter while it was read; read it again once it is whole";
}
inline std::string isAFolder()
{
    return "It is a folder";
}
inline std::string reservedName()
{
    return "It is a name the system keeps for a device";
}

// What a copy in the temporary folder holds.
inline std::string standardInputCopy()
{
    return "standard input";
}
inline std::string resultCopy()
{
    return "the result";
}

} // namespace messages

// An Error whose message names the file, or the stream, that it is about.
class FileError : public Error
{
public:
    explicit FileError(const std::string &message)
        : Error(message)
    {
    }
};

// "Cannot open file" and "Cannot create file" name the path in its full form, as a
// person can read it, and give the system's reason.
inline FileError fileOpenError(std::string_view path, const std::string &reason)
{
    if (path == StandardStreamName)
        return FileError("Cannot read standard input. " + reason);
    return FileError("Cannot open file \"" + (path.empty() ? std::string() : readableName(absoluteName(path))) + "\". "
                     + reason);
}

// A read that failed once the file was open (a disk's fault, a network file system).
inline FileError fileReadError(std::string_view path, const std::string &reason)
{
    if (path == StandardStreamName)
        return FileError("Cannot read standard input. " + reason);
    return FileError("Cannot read file \"" + readableName(absoluteName(path)) + "\". " + reason);
}

inline FileError fileCreateError(std::string_view path, const std::string &reason)
{
    if (path == StandardStreamName)
        return FileError("Cannot write to standard output. " + reason);
    return FileError("Cannot create file \"" + readableName(absoluteName(path)) + "\". " + reason);
}

// A copy kept in the temporary folder failed: of standard input or a pipe, which
// is read twice, or of a result on its way to a stream. `what` names it.
inline FileError temporaryFolderError(const std::string &what, const std::string &reason)
{
    return FileError("Cannot copy " + what + " to the temporary folder \"" + readableName(temporaryFolder()) + "\". "
                     + reason);
}

} // namespace vellomar
