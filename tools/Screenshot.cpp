// Draws the window as a user sees it after loading and processing the sample text:
//   vellomar-screenshot <sample.txt> <out.png>
// Run with QT_QPA_PLATFORM=offscreen; the result file is written beside a copy of
// the sample in a temporary folder.

#include "app/MainWindow.h"
#include "app/StyleManager.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    const QStringList args = QApplication::arguments();
    if (args.size() != 3)
        return 2;
    vellomar::StyleManager::trySetStyle(QStringLiteral("Sky"), true);

    QTemporaryDir dir;
    QString sample = dir.filePath(QStringLiteral("sample.txt"));
    if (!QFile::copy(args[1], sample))
        return 1;

    vellomar::MainWindow form;
    form.setFileChooser([&sample](QFileDialog &) { return sample; });
    form.show();
    for (const char *button : {"browseButton", "processButton"}) {
        form.findChild<QPushButton *>(QString::fromLatin1(button))->click();
        while (form.isBusy())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QApplication::processEvents();
    return form.grab().save(args[2]) ? 0 : 1;
}
