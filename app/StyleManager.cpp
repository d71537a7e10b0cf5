/*
 * Looks up a style sheet by name among the program's resources and applies it to the whole
 * application over the Fusion style; the sheet is opened before anything changes, so a failure
 * leaves the current look alone.
 */
#include "app/StyleManager.h"

#include "app/ErrorBox.h"
#include "app/WindowMessages.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QStyleFactory>

namespace vellomar {

bool StyleManager::trySetStyle(const QString &name, bool showError)
{
    // The name "Sky" gives :/styles/Sky.qss, where the leading colon means Qt's resources.
    QFile sheet(QStringLiteral(":/styles/%1.qss").arg(name));
    if (!sheet.open(QIODevice::ReadOnly)) {
        if (showError) {
            QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), messages::styleNotFound(name),
                            QMessageBox::Close);
            box.setObjectName(QStringLiteral("StyleErrorBox"));
            execMessageBox(box);
        }
        return false;
    }
    // Fusion draws the same everywhere, so the sheet looks the same on every desktop.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}

} // namespace vellomar
