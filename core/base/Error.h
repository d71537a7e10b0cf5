#pragma once

#include <QString>

#include <stdexcept>

namespace vellomar {

// The one failure type of the text logic. Its message is shown to the user as it
// stands, so it is kept as a QString and also handed to std::exception in UTF-8.
// The messages themselves are in Messages.h.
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

} // namespace vellomar
