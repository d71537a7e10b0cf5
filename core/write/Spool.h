#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace vellomar {

// A file in the temporary folder (TMPDIR) for a copy that the program reads back,
// with no name in any folder: whatever ends the program, a signal or a crash, it
// leaves nothing behind. Where the file system makes no unnamed files, a named one
// is made and its name removed at once. Throws "Cannot copy `what` to the temporary
// folder" when neither can be made.
std::unique_ptr<QFile> openSpool(const QString &what);

} // namespace vellomar
