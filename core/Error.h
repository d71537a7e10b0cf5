#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <stdexcept>

namespace vellomar {

// The one failure type of the text logic. Its message is shown to the user as it
// stands, so it is kept as a QString and also handed to std::exception in UTF-8.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// "-" names standard input as a source and standard output as a result.
inline const QString StandardStreamName = QStringLiteral("-");

// "Cannot open file" and "Cannot create file" name the path in its full form and
// give the system's reason.
inline Error fileOpenError(const QString &path, const QString &reason)
{
    if (path == StandardStreamName)
        return Error(QStringLiteral("Cannot read standard input. %1").arg(reason));
    return Error(QStringLiteral("Cannot open file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), reason));
}

inline Error fileCreateError(const QString &path, const QString &reason)
{
    if (path == StandardStreamName)
        return Error(QStringLiteral("Cannot write to standard output. %1").arg(reason));
    return Error(QStringLiteral("Cannot create file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), reason));
}

// A copy kept in the temporary folder failed: of standard input or a pipe, which
// is read twice, or of a result on its way to a stream. `what` names it.
inline Error temporaryFolderError(const QString &what, const QString &reason)
{
    return Error(
        QStringLiteral("Cannot copy %1 to the temporary folder \"%2\". %3").arg(what, QDir::tempPath(), reason));
}

} // namespace vellomar
