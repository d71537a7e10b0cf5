#pragma once

#include <QLocale>
#include <QString>

// The messages that only the window gives, in its words, beside the engine's
// (core/base/Messages.h).

namespace vellomar::messages {

// A pipe or a device chosen: the window reads regular files only.
inline QString windowNeedsRegularFile()
{
    return QStringLiteral("不是普通文件；管道和设备请用 vellomar-cli 处理");
}
// A text too large for the memory there is, and where to turn; an empty
// `fileName` names the result.
inline QString notEnoughMemoryFor(const QString &fileName, qint64 bytes)
{
    return QStringLiteral("内存不足，容不下%1（%2）。vellomar-cli 只用很少的内存，可以处理任意大小的文件。")
        .arg(fileName.isEmpty() ? QStringLiteral("处理后的文本") : QStringLiteral("“%1”").arg(fileName),
             QLocale::c().formattedDataSize(bytes, 1));
}

} // namespace vellomar::messages
