#pragma once

class QLocale;
class QTranslator;

namespace vellomar {

// Loads Qt's own translations (the file dialog, the standard buttons) for `locale`;
// a Chinese locale without one of its own gets zh_CN. The program's own texts are
// Chinese already. Returns the translator installed, or nullptr when there is none.
QTranslator *installQtTranslations(const QLocale &locale);

} // namespace vellomar
