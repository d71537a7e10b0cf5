#pragma once

#include "core/base/Error.h"
#include "core/write/NativeName.h"

#include <QDir>
#include <QString>

// The messages that name files, made where files are opened and written, and the
// engine's messages in the form the programs show them.

namespace vellomar {

// "-" names standard input as a source and standard output as a result.
inline const QString StandardStreamName = QStringLiteral("-");

// An engine message, UTF-8, as Qt holds text.
inline QString messageOf(const Error &error)
{
    return QString::fromUtf8(error.what());
}

inline Error errorOf(const QString &message)
{
    return Error(message.toStdString());
}

namespace messages {

// The reasons that complete "Cannot open file" and "Cannot create file".
inline QString emptyFileName()
{
    return QStringLiteral("The file name is empty");
}
inline QString notRegularSource()
{
    return QStringLiteral("Not a regular file");
}
inline QString notRegularTarget()
{
    return QStringLiteral("Not a regular file; it is left as it is");
}
inline QString otherUsersLink()
{
    return QStringLiteral("A symbolic link of another user in a shared folder is not followed");
}
inline QString sourceIsTheResult()
{
    return QStringLiteral("It is the file that standard output writes to, where the result goes");
}
inline QString otherUsersFile()
{
    return QStringLiteral("A file of another user in a shared folder is left as it is");
}
inline QString currentFolderUnnamed(const QString &reason)
{
    return QStringLiteral("The current folder cannot be named: %1").arg(reason);
}
inline QString nobodyReadsThePipe()
{
    return QStringLiteral("Nobody reads from the pipe");
}

// What a copy in the temporary folder holds.
inline QString standardInputCopy()
{
    return QStringLiteral("standard input");
}
inline QString resultCopy()
{
    return QStringLiteral("the result");
}

} // namespace messages

// An Error whose message names the file, or the stream, that it is about.
class FileError : public Error
{
public:
    explicit FileError(const QString &message)
        : Error(message.toStdString())
    {
    }
};

// "Cannot open file" and "Cannot create file" name the path in its full form, as a
// person can read it, and give the system's reason.
inline FileError fileOpenError(const QString &path, const QString &reason)
{
    if (path == StandardStreamName)
        return FileError(QStringLiteral("Cannot read standard input. %1").arg(reason));
    return FileError(QStringLiteral("Cannot open file \"%1\". %2")
                         .arg(path.isEmpty() ? QString() : readableName(absoluteName(path)), reason));
}

inline FileError fileCreateError(const QString &path, const QString &reason)
{
    if (path == StandardStreamName)
        return FileError(QStringLiteral("Cannot write to standard output. %1").arg(reason));
    return FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(readableName(absoluteName(path)), reason));
}

// A copy kept in the temporary folder failed: of standard input or a pipe, which
// is read twice, or of a result on its way to a stream. `what` names it.
inline FileError temporaryFolderError(const QString &what, const QString &reason)
{
    return FileError(
        QStringLiteral("Cannot copy %1 to the temporary folder \"%2\". %3").arg(what, QDir::tempPath(), reason));
}

} // namespace vellomar
