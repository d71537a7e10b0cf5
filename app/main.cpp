#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/StyleManager.h"
#include "app/Translations.h"
#include "core/ProgramInfo.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>

// vellomar [FILE]: the window, with FILE loaded as Browse would load it.
int main(int argc, char *argv[])
{
    using namespace vellomar;
    SingleInstance instance(programInfo::name);
    if (!instance.isFirst()) {
        // Another copy runs: it gets the file, if there is one; this copy ends
        // without a word either way.
        if (argc > 1) {
            const QCoreApplication app(argc, argv);
            instance.handOver(QFileInfo(QCoreApplication::arguments().value(1)).absoluteFilePath());
        }
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(programInfo::name); // captions the message boxes
    QApplication::setDesktopFileName(QStringLiteral("vellomar"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vellomar.png")));
    installQtTranslations(QLocale());
    StyleManager::trySetStyle(QStringLiteral("Sky"), true);

    MainWindow window;
    window.show();
    QObject::connect(&instance, &SingleInstance::fileReceived, &window, &MainWindow::openFromElsewhere);
    instance.listen();
    if (const QStringList arguments = QApplication::arguments(); arguments.size() > 1)
        window.openFromElsewhere(arguments[1]);
    app.exec();
    return 0;
}
