#pragma once

#include <QString>

namespace vellomar {

// The program's named looks, carried as style sheets among its resources.
class StyleManager
{
public:
    // Applies the look `name`. When there is none of that name, nothing changes and,
    // with `showError`, the box "Style '<name>' not found" says so.
    static bool trySetStyle(const QString &name, bool showError);
};

} // namespace vellomar
