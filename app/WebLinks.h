#pragma once

#include <QString>

class QWidget;

namespace vellomar {

// Opens the maker's site at `host` in the default browser, telling it the product and
// `version`. Where no browser opens it, a box over `parent` shows the address to copy.
void openSite(QWidget *parent, const QString &host, const QString &version);

} // namespace vellomar
