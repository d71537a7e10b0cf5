#include "app/ErrorBox.h"

#include "core/Error.h"

#include <QApplication>
#include <QMessageBox>

namespace vellomar {

namespace {

MessageBoxHook &hook()
{
    static MessageBoxHook instance;
    return instance;
}

} // namespace

void setMessageBoxHook(MessageBoxHook h)
{
    hook() = std::move(h);
}

void execMessageBox(QMessageBox &box)
{
    if (hook())
        hook()(box);
    else
        box.exec();
}

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void showErrorBox(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), errorBoxText(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setTextFormat(Qt::PlainText); // a typed width or a path is shown as it is
    execMessageBox(box);
}

void runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const Error &e) {
        showErrorBox(e.message());
    } catch (const std::exception &e) {
        showErrorBox(QString::fromUtf8(e.what()));
    }
}

} // namespace vellomar
