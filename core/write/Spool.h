#pragma once

#include <string>

namespace vellomar {

// A file in the temporary folder (temporaryFolder()) for a copy that the program
// reads back, with no name in any folder: whatever ends the program, a signal or a
// crash, it leaves nothing behind. Where the file system makes no unnamed files, a
// named one is made and its name removed at once. Returns its descriptor, which the
// caller closes; throws "Cannot copy `what` to the temporary folder" when neither
// can be made.
int openSpool(const std::string &what);

} // namespace vellomar
