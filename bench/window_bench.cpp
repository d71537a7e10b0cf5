// Times the window's Browse and Process on one source file, offscreen:
//   vellomar-window-bench <file>            the commands, clicked
//   vellomar-window-bench --widget <file>   the text area's own cost of taking the
//                                           same texts, set straight into it
// Each mode runs in a fresh process, so that both fill the text area for the first
// time. Prints the figures and the process's peak resident memory.

#include "Resplit.h"
#include "SourceText.h"
#include "Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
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

long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void click(TForm1 &form, const char *button)
{
    form.findChild<QPushButton *>(QString::fromLatin1(button))->click();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    const QStringList args = QApplication::arguments();
    const bool widgetOnly = args.size() == 3 && args[1] == QLatin1String("--widget");
    if (args.size() != 2 && !widgetOnly) {
        std::fprintf(stderr, "usage: vellomar-window-bench [--widget] <file>\n");
        return 2;
    }
    const QString input = args.back();
    QTemporaryDir dir; // the result goes beside a copy, not beside the caller's file
    const QString source = dir.filePath(QStringLiteral("source.txt"));
    if (!QFile::copy(input, source))
        return 1;

    // A first Browse and Process of a small text load the fonts, the dialog and the
    // converter tables before anything is timed.
    const QString warmUp = dir.filePath(QStringLiteral("warm-up.txt"));
    QFile::copy(input, warmUp);
    QFile(warmUp).resize(4096);
    QString chosen = warmUp;
    TForm1 form;
    form.setFileChooser([&chosen](QFileDialog &) { return chosen; });
    form.show();
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    click(form, "Button3");
    click(form, "Button4");
    memo->clear();
    QApplication::processEvents();

    const QString name = QFileInfo(input).fileName();
    if (widgetOnly) {
        const vellomar::TextLines lines = vellomar::LoadSourceFile(source);
        const QString loaded = vellomar::lineListText(lines);
        const QString processed = vellomar::lineListText(vellomar::ResplitLines(lines, 10));
        const double browse = seconds([&] { memo->setPlainText(loaded); });
        const double process = seconds([&] { memo->setPlainText(processed); });
        std::printf("%-18s widget:  browse text %6.2f s  process text %6.2f s  peak %5ld MiB\n", qPrintable(name),
                    browse, process, peakMiB());
        return 0;
    }
    chosen = source;
    const double browse = seconds([&] { click(form, "Button3"); });
    const double process = seconds([&] { click(form, "Button4"); });
    std::printf("%-18s %6.1f MB  browse %6.2f s  process %6.2f s  peak %5ld MiB\n", qPrintable(name),
                QFileInfo(source).size() / 1e6, browse, process, peakMiB());
    return 0;
}
