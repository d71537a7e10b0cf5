#pragma once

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

// "Cannot open file" and "Cannot create file" name the path in its full form and
// give the system's reason.
inline Error fileOpenError(const QString &path, const QString &reason)
{
    return Error(QStringLiteral("Cannot open file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), reason));
}

inline Error fileCreateError(const QString &path, const QString &reason)
{
    return Error(QStringLiteral("Cannot create file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), reason));
}

} // namespace vellomar
