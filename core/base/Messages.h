#pragma once

#include "core/base/Error.h"
#include "core/base/NativeName.h"

#include <QDir>
#include <QString>

// Every message that the engine gives the user, in one place, in the system's own
// words; a program's own messages stay with it.

namespace vellomar::messages {

// A width below 1, given once the text proves not blank.
inline QString widthBelowOne()
{
    return QStringLiteral("分行字符数必须大于0");
}

// A source marked as UTF-8 that is not.
inline QString notMappable()
{
    return QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");
}

inline QString notAnInteger(QStringView text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

inline QString graphemeRulesFailed(const char *reason)
{
    return QStringLiteral("Cannot find grapheme clusters: %1").arg(QLatin1StringView(reason));
}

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

} // namespace vellomar::messages

namespace vellomar {

// "Cannot open file" and "Cannot create file" name the path in its full form, as a
// person can read it, and give the system's reason.
inline Error fileOpenError(const QString &path, const QString &reason)
{
    if (path == StandardStreamName)
        return Error(QStringLiteral("Cannot read standard input. %1").arg(reason));
    return Error(QStringLiteral("Cannot open file \"%1\". %2")
                     .arg(path.isEmpty() ? QString() : readableName(absoluteName(path)), reason));
}

inline Error fileCreateError(const QString &path, const QString &reason)
{
    if (path == StandardStreamName)
        return Error(QStringLiteral("Cannot write to standard output. %1").arg(reason));
    return Error(QStringLiteral("Cannot create file \"%1\". %2").arg(readableName(absoluteName(path)), reason));
}

// A copy kept in the temporary folder failed: of standard input or a pipe, which
// is read twice, or of a result on its way to a stream. `what` names it.
inline Error temporaryFolderError(const QString &what, const QString &reason)
{
    return Error(
        QStringLiteral("Cannot copy %1 to the temporary folder \"%2\". %3").arg(what, QDir::tempPath(), reason));
}

} // namespace vellomar
