#include "app/WebLinks.h"

#include "app/ErrorBox.h"
#include "app/NativeNames.h"
#include "app/WindowMessages.h"
#include "core/pipeline/ProgramInfo.h"
#include "core/pipeline/WindowTexts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace vellomar {

namespace {

void showAddress(QWidget *parent, const QString &address)
{
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(), messages::copyTheAddress(address),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("addressBox"));
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    execMessageBox(box);
}

} // namespace

// Over https: the update page leads to downloads, which a cleartext page would let
// anyone on the way change. The desktop's opener (xdg-open) says by its exit status
// whether a browser took the address: "no method available" on a desktop without a
// browser is a failure like its absence, and the address is shown. It is waited for
// beside the window, which goes on meanwhile; it is never stopped, since a browser it
// starts may stay in its place, and outlives the window.
void openSite(QWidget *parent, const QString &host, const QString &version)
{
    const QString address = QString::fromStdString(windowTexts::siteAddress(host.toStdString(), version.toStdString()));
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl(address)))
            showAddress(parent, address);
        return;
    }
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    const QPointer<QWidget> owner(parent);
    const auto done = [process, owner, address](bool opened) {
        process->deleteLater();
        if (!opened)
            showAddress(owner, address);
    };
    QObject::connect(process, &QProcess::finished, process, [done](int code, QProcess::ExitStatus status) {
        done(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [done](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done(false);
    });
    process->start(opener, {address});
}

} // namespace vellomar
