#pragma once

#include "core/base/Error.h"
#include "core/pipeline/Files.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string_view>

// The window's file names, as Qt holds text. The engine names files by their bytes
// (FileNames.h), most often UTF-8, but not always: archives made on Chinese Windows
// carry GBK names. Qt reads a name's bytes as UTF-8 and turns every other byte into
// U+FFFD, so that such a file could be neither opened nor named again. Here a byte
// that is not part of valid UTF-8 is held in a QString as a lone low surrogate,
// U+DC80 to U+DCFF (as Python's "surrogateescape" does), which no valid name holds:
// every name goes from bytes to QString and back unchanged. Qt's own file classes
// must never see such a QString; the window opens files through the door, by
// nativeName().

namespace vellomar {

// The name that `bytes` are, each byte that is not UTF-8 held as U+DC80 + its value.
QString nameFromNative(QByteArrayView bytes);
inline QString nameOf(const std::string &bytes)
{
    return nameFromNative(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// The bytes of `name`: the held bytes as they were, the rest in UTF-8.
QByteArray nativeName(const QString &name);
inline std::string pathOf(const QString &name)
{
    return nativeName(name).toStdString();
}

// Whether `name` holds bytes that are not UTF-8.
bool holdsForeignBytes(const QString &name);

// The engine's names and texts in the window's form (see FileNames.h).
QString absoluteName(const QString &path);
QString folderOf(const QString &path);
QString fileNameOf(const QString &path);
QString readableName(const QString &name);

// The file that `path`, as Qt read it, names: where Qt turned bytes that are not
// UTF-8 into U+FFFD (as its file dialog does), the folder's entries are looked up
// for the one name that reads so. `path` itself when nothing or more than one fits.
QString recoverNativeName(const QString &path);

// UTF-8 text of the engine, as Qt holds text.
inline QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// An engine message, and a message of the window's as an Error.
inline QString messageOf(const Error &error)
{
    return QString::fromUtf8(error.what());
}

inline Error errorOf(const QString &message)
{
    return Error(message.toStdString());
}

inline FileError fileOpenError(const QString &path, const QString &reason)
{
    return fileOpenError(pathOf(path), reason.toStdString());
}

} // namespace vellomar
