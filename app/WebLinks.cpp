#include "app/WebLinks.h"

#include "app/ErrorBox.h"
#include "app/NativeNames.h"
#include "app/WindowMessages.h"
#include "core/pipeline/ProgramInfo.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace vellomar {

// Over https: the update page leads to downloads, which a cleartext page would let
// anyone on the way change.
void openSite(QWidget *parent, const QString &host, const QString &version)
{
    const QString address
        = QStringLiteral("https://") + host + QStringLiteral("/?v=") + textOf(programInfo::productCode) + version;
    if (QDesktopServices::openUrl(QUrl(address)))
        return;
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(), messages::copyTheAddress(address),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("addressBox"));
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    execMessageBox(box);
}

} // namespace vellomar
