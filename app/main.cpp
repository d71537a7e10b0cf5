#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/StyleManager.h"
#include "core/ProgramInfo.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    using namespace vellomar;
    const SingleInstance instance(programInfo::name);
    if (!instance.isFirst())
        return 0; // another copy runs, or no lock could be had: end without a word

    QApplication app(argc, argv);
    QApplication::setApplicationName(programInfo::name); // captions the message boxes
    QApplication::setDesktopFileName(QStringLiteral("vellomar"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vellomar.png")));
    StyleManager::trySetStyle(QStringLiteral("Sky"), true);

    MainWindow window;
    window.show();
    app.exec();
    return 0;
}
