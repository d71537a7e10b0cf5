#include "app/ErrorBox.h"

#include "app/NativeNames.h"
#include "core/pipeline/WindowTexts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScopeGuard>

namespace vellomar {

namespace {

MessageBoxHook &hook()
{
    static MessageBoxHook instance;
    return instance;
}

int openBoxes = 0; // on the GUI thread

// A small box is narrower than its title bar needs: the window manager would cut its
// title to a few letters. Room for the title, and for the buttons beside it.
void keepTitleWhole(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const int width = QFontMetrics(QApplication::font()).horizontalAdvance(box.windowTitle()) * 3 / 2 + 160;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

void setMessageBoxHook(MessageBoxHook h)
{
    hook() = std::move(h);
}

void execMessageBox(QMessageBox &box)
{
    keepTitleWhole(box);
    ++openBoxes;
    const auto closed = qScopeGuard([] { --openBoxes; });
    if (hook())
        hook()(box);
    else
        box.exec();
}

bool isMessageBoxOpen()
{
    return openBoxes > 0;
}

QString errorBoxText(const QString &message)
{
    return QString::fromStdString(windowTexts::errorBoxText(message.toStdString()));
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
        showErrorBox(messageOf(e));
    } catch (const std::exception &e) {
        showErrorBox(QString::fromUtf8(e.what()));
    }
}

} // namespace vellomar
