#pragma once

#include <QStringList>

namespace vellomar {

// An ordered list of lines, each a UTF-16 text without line-break characters.
using TextLines = QStringList;

} // namespace vellomar
