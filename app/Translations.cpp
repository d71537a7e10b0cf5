/*
 * Installs Qt's qtbase catalogue for a locale on the application object, which must exist first
 * and owns the translator.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vellomar {

QTranslator *installQtTranslations(const QLocale &locale)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(QCoreApplication::instance());
    // For de_AT this tries qtbase_de_AT, then qtbase_de.
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
        || (locale.language() == QLocale::Chinese && translator->load(QStringLiteral("qtbase_zh_CN"), folder))) {
        QCoreApplication::installTranslator(translator);
        return translator;
    }
    // Never installed, it would otherwise linger until the application object is destroyed.
    delete translator;
    return nullptr;
}

} // namespace vellomar
