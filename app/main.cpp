#include "app/MainWindow.h"
#include "app/NativeNames.h"
#include "app/SingleInstance.h"
#include "app/StyleManager.h"
#include "app/Translations.h"
#include "app/WindowMessages.h"
#include "core/pipeline/ProgramInfo.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>

#include <cstdio>

// vellomar [FILE]: the window, with FILE loaded as Browse would load it.
int main(int argc, char *argv[])
{
    using namespace vellomar;
    SingleInstance instance(textOf(programInfo::name));
    if (instance.isAvailable() && !instance.isFirst()) {
        // Another copy runs: it gets the file, if there is one; without one this
        // copy ends without a word.
        if (argc <= 1)
            return 0;
        {
            const QCoreApplication app(argc, argv);
            const QString path = absoluteName(nameFromNative(argv[1]));
            // The running window would read a relative name from its own folder.
            if (!path.startsWith(u'/')) {
                std::fprintf(stderr, "%s\n", messages::notOpenedUnnamedFolder(readableName(path)).toUtf8().constData());
                return 1;
            }
            if (instance.handOver(path))
                return 0;
            // Not heard: a window on its way out lets the lock go in a moment, and
            // this copy opens the file itself.
            if (!instance.waitToBeFirst(3000)) {
                std::fprintf(stderr, "%s\n", messages::notOpenedElsewhere(readableName(path)).toUtf8().constData());
                return 1;
            }
        }
    }
    if (!instance.isAvailable()) {
        std::fprintf(stderr, "%s\n", messages::noLockFolder().toUtf8().constData());
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(textOf(programInfo::name)); // captions the message boxes
    QApplication::setDesktopFileName(QStringLiteral("vellomar"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vellomar.png")));
    installQtTranslations(QLocale());
    StyleManager::trySetStyle(QStringLiteral("Sky"), true);

    MainWindow window;
    window.show();
    QObject::connect(&instance, &SingleInstance::fileReceived, &window, &MainWindow::openFromElsewhere);
    instance.listen();
    // The file's name as the system gave it: Qt's list of arguments reads it as UTF-8.
    if (argc > 1)
        window.openFromElsewhere(nameFromNative(argv[1]));
    app.exec();
    // A window holding a large text takes a moment to go: a start meanwhile is the
    // first already.
    instance.release();
    return 0;
}
