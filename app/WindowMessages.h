#pragma once

#include "core/pipeline/WindowTexts.h"

#include <QLocale>
#include <QString>

#include <cstdint>

// Every text that the window shows in its own words, beside the engine's messages
// (core/base/Messages.h, core/write/FileErrors.h).

namespace vellomar::messages {

// A pipe or a device chosen: the window reads regular files only.
inline QString windowNeedsRegularFile()
{
    return QString::fromStdString(windowTexts::needsRegularFile());
}
// A text too large for the memory there is, and where to turn; an empty
// `fileName` names the result.
inline QString notEnoughMemoryFor(const QString &fileName, qint64 bytes)
{
    return QStringLiteral("内存不足，容不下%1（%2）。vellomar-cli 只用很少的内存，可以处理任意大小的文件。")
        .arg(fileName.isEmpty() ? QStringLiteral("处理后的文本") : QStringLiteral("“%1”").arg(fileName),
             QLocale::c().formattedDataSize(bytes, 1));
}

// The Browse dialog's list of the files that Qt's own list leaves out.
inline QString foreignNames()
{
    return QStringLiteral("文件名为 GBK 等其他编码的文本文件");
}
inline QString openByDoubleClick()
{
    return QStringLiteral("双击或按回车键打开");
}

// The status bar's panels: after Browse, and after Process.
inline QString recordCount(std::int64_t records)
{
    return QString::fromStdString(windowTexts::recordCount(records));
}
inline QString lineCount(std::int64_t lines)
{
    return QString::fromStdString(windowTexts::lineCount(lines));
}
// Where the result was written.
inline QString writtenTo(const QString &path)
{
    return QString::fromStdString(windowTexts::writtenTo(path.toStdString()));
}

// The progress dialog's label and its button.
inline QString reading(const QString &fileName)
{
    return QString::fromStdString(windowTexts::reading(fileName.toStdString()));
}
inline QString processing()
{
    return QString::fromStdString(windowTexts::processing());
}
inline QString cancel()
{
    return QString::fromStdString(windowTexts::cancel());
}

// No browser opened a web link.
inline QString copyTheAddress(const QString &address)
{
    return QString::fromStdString(windowTexts::copyTheAddress(address.toStdString()));
}

// The look asked for at start is not among the program's.
inline QString styleNotFound(const QString &name)
{
    return QStringLiteral("Style '%1' not found").arg(name);
}

// Said on standard error by a start that hands its file over, or runs alone.
inline QString notOpenedElsewhere(const QString &path)
{
    return QStringLiteral("vellomar: the running window did not answer; %1 was not opened").arg(path);
}
inline QString notOpenedUnnamedFolder(const QString &path)
{
    return QStringLiteral("vellomar: the current folder cannot be named, so %1 was not opened").arg(path);
}
inline QString noLockFolder()
{
    return QStringLiteral("vellomar: no folder of this user's own for the single-instance lock (the runtime folder is "
                          "another's, and none could be made in the cache folder); this copy starts, and later ones "
                          "will too");
}

} // namespace vellomar::messages
