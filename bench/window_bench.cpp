// Times the window's Browse and Process on one source file, offscreen, beside the
// text area's own cost of taking the same text:
//   vellomar-window-bench <file>
// Prints one line of figures; peak resident memory is the whole process's.

#include "Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    QApplication::processEvents();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: vellomar-window-bench <file>\n");
        return 2;
    }
    QTemporaryDir dir; // the result goes beside a copy, not beside the caller's file
    const QString source = dir.filePath(QStringLiteral("source.txt"));
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), source))
        return 1;

    // A first Browse and Process of a small text load the fonts, the dialog and the
    // converter tables before anything is timed.
    const QString warmUp = dir.filePath(QStringLiteral("warm-up.txt"));
    QFile::copy(QString::fromLocal8Bit(argv[1]), warmUp);
    QFile(warmUp).resize(4096);
    QString chosen = warmUp;
    TForm1 form;
    form.setFileChooser([&chosen](QFileDialog &) { return chosen; });
    form.show();
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    form.findChild<QPushButton *>(QStringLiteral("Button3"))->click();
    form.findChild<QPushButton *>(QStringLiteral("Button4"))->click();
    memo->clear();
    QApplication::processEvents();
    chosen = source;

    // Each command, then the text area's own cost of taking the same text whole.
    const double browse = seconds([&] { form.findChild<QPushButton *>(QStringLiteral("Button3"))->click(); });
    const QString loaded = memo->toPlainText();
    memo->clear();
    const double browseWidget = seconds([&] { memo->setPlainText(loaded); });

    const double process = seconds([&] { form.findChild<QPushButton *>(QStringLiteral("Button4"))->click(); });
    const QString processed = memo->toPlainText();
    memo->clear();
    const double processWidget = seconds([&] { memo->setPlainText(processed); });

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-24s %7.1f MB  browse %6.2f s (widget %6.2f s, %4.2fx)  process %6.2f s (widget %6.2f s, %4.2fx)  "
                "peak %6ld MiB\n",
                qPrintable(QFileInfo(QString::fromLocal8Bit(argv[1])).fileName()),
                QFileInfo(source).size() / 1e6, browse, browseWidget, browse / browseWidget, process, processWidget,
                process / processWidget, usage.ru_maxrss / 1024);
    return 0;
}
