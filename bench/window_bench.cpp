// Times the window's commands on one source file, offscreen, with the process's
// peak resident memory:
//   vellomar-window-bench <file>              Browse, Process and Undo, as clicked
//   vellomar-window-bench --baseline <file>   a QPlainTextEdit taking the same texts:
//                                             the loaded text set into it, the result
//                                             put in as one undoable replacement of
//                                             the whole, then undone
// Each mode runs in a fresh process, so that both fill their text area for the first
// time.

#include "app/MainWindow.h"
#include "app/TextArea.h"
#include "core/Resplit.h"
#include "core/SourceText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>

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
    return double(timer.nsecsElapsed()) / 1e9;
}

long currentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void clickAndWait(vellomar::MainWindow &window, const char *button)
{
    window.findChild<QPushButton *>(QString::fromLatin1(button))->click();
    while (window.isBusy())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    const QStringList args = QApplication::arguments();
    const bool baseline = args.size() == 3 && args[1] == QLatin1String("--baseline");
    if (args.size() != 2 && !baseline) {
        std::fprintf(stderr, "usage: vellomar-window-bench [--baseline] <file>\n");
        return 2;
    }
    const QString &input = args.back();
    QTemporaryDir dir; // the result goes beside a copy, not beside the caller's file
    const QString source = dir.filePath(QStringLiteral("source.txt"));
    if (!QFile::copy(input, source))
        return 1;
    const QString name = QFileInfo(input).fileName();

    if (baseline) {
        QPlainTextEdit edit;
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.resize(494, 324);
        edit.show();
        edit.setPlainText(QStringLiteral("warm-up"));
        QApplication::processEvents();
        QString loaded = QString::fromUtf8(vellomar::readSourceText(source).utf8);
        QString processed = QString::fromUtf8(vellomar::resplitUtf8Text(loaded.toUtf8(), 10).utf8);
        const double browse = seconds([&] { edit.setPlainText(loaded); });
        loaded.clear();
        const double process = seconds([&] {
            QTextCursor cursor = edit.textCursor();
            cursor.beginEditBlock();
            cursor.select(QTextCursor::Document);
            cursor.insertText(processed);
            cursor.endEditBlock();
        });
        processed.clear();
        const double undo = seconds([&] { edit.undo(); });
        std::printf("%-18s baseline: browse %6.2f s  process %6.2f s  undo %6.2f s  peak %5ld MiB\n", qPrintable(name),
                    browse, process, undo, peakMiB());
        return 0;
    }

    // A first Browse and Process of a small text load the fonts, the dialog and the
    // converter tables before anything is timed.
    const QString warmUp = dir.filePath(QStringLiteral("warm-up.txt"));
    QFile::copy(input, warmUp);
    QFile(warmUp).resize(4096);
    QString chosen = warmUp;
    vellomar::MainWindow window;
    window.setFileChooser([&chosen](QFileDialog &) { return chosen; });
    window.show();
    clickAndWait(window, "browseButton");
    clickAndWait(window, "processButton");
    QApplication::processEvents();

    chosen = source;
    auto *textArea = window.findChild<vellomar::TextArea *>(QStringLiteral("textArea"));
    const long before = peakMiB();
    const double browse = seconds([&] { clickAndWait(window, "browseButton"); });
    const long afterBrowse = peakMiB();
    const long nowAfterBrowse = currentMiB();
    const double process = seconds([&] { clickAndWait(window, "processButton"); });
    const long afterProcess = peakMiB();
    const double undo = seconds([&] { textArea->undo(); });
    std::fprintf(stderr, "peak before %ld, after browse %ld (now %ld), after process %ld (now %ld) MiB\n", before,
                 afterBrowse, nowAfterBrowse, afterProcess, currentMiB());
    std::printf("%-18s %6.1f MB  browse %6.2f s  process %6.2f s  undo %6.2f s  peak %5ld MiB\n", qPrintable(name),
                double(QFileInfo(source).size()) / 1e6, browse, process, undo, peakMiB());
    return 0;
}
