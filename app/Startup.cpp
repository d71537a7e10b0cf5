#include "Startup.h"

#include "SingleInstance.h"
#include "StyleManager.h"
#include "MainWindow.h"

#include <QApplication>
#include <QIcon>

namespace vellomar {

int runApplication(int argc, char *argv[])
{
    const QString programName = QStringLiteral("Vellomar");
    const SingleInstance instance(programName);
    if (!instance.isFirst())
        return 0; // another copy runs, or no lock could be had: end without a word

    QApplication app(argc, argv);
    QApplication::setApplicationName(programName); // captions the message boxes
    QApplication::setDesktopFileName(QStringLiteral("vellomar"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vellomar.png")));
    StyleManager::trySetStyle(QStringLiteral("Sky"), true);

    MainWindow window;
    window.show();
    app.exec();
    return 0;
}

} // namespace vellomar
