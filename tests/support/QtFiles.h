#pragma once

#include "core/base/ByteSource.h"
#include "core/base/Error.h"
#include "core/pipeline/Files.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <string>

// The door's names and messages in the form the tests hold them: Qt's strings. The
// tests' names are UTF-8.

namespace vellomar::test {

inline std::string native(const QString &name)
{
    return QFile::encodeName(name).toStdString();
}

inline QString messageOf(const Error &error)
{
    return QString::fromUtf8(error.what());
}

inline QString resultFileName(const QString &source)
{
    return QString::fromStdString(vellomar::resultFileName(native(source)));
}

inline const QString ResultFileSuffix
    = QString::fromUtf8(vellomar::ResultFileSuffix.data(), qsizetype(vellomar::ResultFileSuffix.size()));

// A QIODevice as a source of the engine (a buffer, a file opened by Qt); `path`
// names it in messages.
class DeviceSource : public ByteSource
{
public:
    DeviceSource(QIODevice &device, const QString &path)
        : m_device(device)
        , m_path(native(path))
        , m_start(device.isSequential() ? 0 : device.pos())
        , m_size(device.size())
    {
    }

    std::size_t read(char *to, std::size_t size) override
    {
        const qint64 n = m_device.read(to, qint64(size));
        if (n < 0)
            throw fileOpenError(m_path, m_device.errorString().toStdString());
        return std::size_t(n);
    }
    void rewind() override
    {
        if (m_device.isSequential() || !m_device.seek(m_start))
            throw fileOpenError(m_path, m_device.errorString().toStdString());
    }
    std::int64_t size() const override { return m_size; }

private:
    QIODevice &m_device;
    std::string m_path;
    std::int64_t m_start;
    std::int64_t m_size;
};

} // namespace vellomar::test
