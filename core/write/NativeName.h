#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// File names as the system gives them: bytes, most often UTF-8, but not always
// (archives made on Chinese Windows carry GBK names). Qt reads a name's bytes as
// UTF-8 and turns every other byte into U+FFFD, so that such a file can be neither
// opened nor named again. Here a byte that is not part of valid UTF-8 is held in a
// QString as a lone low surrogate, U+DC80 to U+DCFF (as Python's "surrogateescape"
// does), which no valid name holds: every name goes from bytes to QString and back
// unchanged. Qt's own file classes must never see such a QString; the engine opens,
// tests and renames files through nativeName().

namespace vellomar {

// The name that `bytes` are, each byte that is not UTF-8 held as U+DC80 + its value.
QString nameFromNative(QByteArrayView bytes);

// The bytes of `name`: the held bytes as they were, the rest in UTF-8.
QByteArray nativeName(const QString &name);

// Whether `name` holds bytes that are not UTF-8.
bool holdsForeignBytes(const QString &name);

// `path` made absolute and clean, as QFileInfo::absoluteFilePath() makes it but
// keeping the held bytes, which QFileInfo loses; and the parts of a path. Where the
// current folder cannot be named (it was removed, or its path is longer than the
// system takes) a relative `path` stays relative, and currentFolderError() says why:
// it is never resolved from anywhere else.
QString absoluteName(const QString &path);
int currentFolderError();                // 0, or the system's error number
QString folderOf(const QString &path);   // "/a/b" of "/a/b/c.txt", absolute
QString fileNameOf(const QString &path); // "c.txt"

// The file that `path`, as Qt read it, names: where Qt turned bytes that are not
// UTF-8 into U+FFFD (as its file dialog does), the folder's entries are looked up
// for the one name that reads so. `path` itself when nothing or more than one fits.
QString recoverNativeName(const QString &path);

// `name` as a person can read it in a message: each run of held bytes read as
// GB18030 where it is that, and otherwise shown as \xHH, as control characters are.
QString readableName(const QString &name);

} // namespace vellomar
