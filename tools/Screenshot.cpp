// Draws the window as a user sees it after loading and processing the sample text:
//   vellomar-screenshot <sample.txt> <out.png> [--width N] [--columns] [--punctuation]
//                       [--paragraphs N] [--indent]
// the options set as a user would set them before Process.
// Run with QT_QPA_PLATFORM=offscreen; the result file is written beside a copy of
// the sample in a temporary folder.

#include "app/MainWindow.h"
#include "app/StyleManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    const QStringList args = QApplication::arguments();
    if (args.size() < 3)
        return 2;
    vellomar::StyleManager::trySetStyle(QStringLiteral("Sky"), true);

    QTemporaryDir dir;
    QString sample = dir.filePath(QFileInfo(args[1]).fileName()); // the path box shows the sample's own name
    if (!QFile::copy(args[1], sample))
        return 1;

    vellomar::MainWindow form;
    form.setFileChooser([&sample](QFileDialog &) { return sample; });
    form.show();
    for (qsizetype i = 3; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--width") && i + 1 < args.size())
            form.findChild<QLineEdit *>(QStringLiteral("widthEdit"))->setText(args[++i]);
        else if (args[i] == QStringLiteral("--columns"))
            form.findChild<QComboBox *>(QStringLiteral("countCombo"))->setCurrentIndex(3);
        else if (args[i] == QStringLiteral("--punctuation"))
            form.findChild<QCheckBox *>(QStringLiteral("punctuationCheck"))->setChecked(true);
        else if (args[i] == QStringLiteral("--paragraphs") && i + 1 < args.size()) // the mode's place in the list
            form.findChild<QComboBox *>(QStringLiteral("paragraphsCombo"))->setCurrentIndex(args[++i].toInt());
        else if (args[i] == QStringLiteral("--indent"))
            form.findChild<QCheckBox *>(QStringLiteral("indentCheck"))->setChecked(true);
        else
            return 2;
    }
    for (const char *button : {"browseButton", "processButton"}) {
        form.findChild<QPushButton *>(QString::fromLatin1(button))->click();
        while (form.isBusy())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QApplication::processEvents();
    return form.grab().save(args[2]) ? 0 : 1;
}
