// Times the window's commands on one source file, with the process's peak resident
// memory:
//   vellomar-window-bench <file>              Browse, Process and Undo, as clicked;
//                                             (with QT_LINUX_ACCESSIBILITY_ALWAYS_ON
//                                             set, once the accessibility bus is up)
//                                             the longest time the GUI thread did not
//                                             answer meanwhile; a key typed at the end
//                                             of the loaded text and of the result,
//                                             from press to idle (median of 15)
//   vellomar-window-bench --baseline <file>   a QPlainTextEdit taking the same texts:
//                                             the loaded text set into it, the result
//                                             put in as one undoable replacement of
//                                             the whole, then undone
//   vellomar-window-bench --rules <file>      Process by the default count, then, after
//                                             Undo, by display columns with the
//                                             punctuation rule
//   vellomar-window-bench --cancel <file>     Browse and Process cancelled as the bar
//                                             reaches 10, 50, 95 and 100 %: says for
//                                             each whether everything stayed as it was
//   vellomar-window-bench --progress <file>   Browse and Process: the longest time the
//                                             bar stood still meanwhile, and where
// Each mode runs in a fresh process, so that both fill their text area for the first
// time. Run it under a display server (xvfb-run) or QT_QPA_PLATFORM=offscreen.

#include "app/BackgroundTask.h"
#include "app/MainWindow.h"
#include "app/TextArea.h"
#include "core/pipeline/Cut.h"
#include "core/pipeline/Files.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    QApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e9;
}

long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The longest time between two turns of the event loop, as a timer that wants to
// run every millisecond sees it.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_clock.restart()); });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

void click(vellomar::MainWindow &window, const char *button)
{
    window.findChild<QPushButton *>(QString::fromLatin1(button))->click();
}

void clickAndWait(vellomar::MainWindow &window, const char *button)
{
    click(window, button);
    while (window.isBusy())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A letter typed at the end of the text, from the key's press until the window is
// idle and drawn again; the median of 15.
double keyAtTheEndMs(vellomar::TextArea &textArea)
{
    textArea.setFocus();
    textArea.SendScintilla(vellomar::TextArea::SCI_DOCUMENTEND);
    QApplication::processEvents();
    const long length = textArea.SendScintilla(vellomar::TextArea::SCI_GETLENGTH);
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&textArea, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&textArea, &release);
        QApplication::processEvents();
        QApplication::sendPostedEvents();
        textArea.viewport()->repaint();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // The letters go as one edit.
    for (int i = 0; i < 15 && textArea.SendScintilla(vellomar::TextArea::SCI_GETLENGTH) != length; ++i)
        textArea.undo();
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// Starts `button`'s work, cancels it once the bar reaches `fraction`, and says whether
// the text, the status bar, the path and the result file stayed as they were.
const char *cancelledAt(vellomar::MainWindow &window, const char *button, double fraction, const QString &resultPath)
{
    auto *textArea = window.findChild<vellomar::TextArea *>(QStringLiteral("textArea"));
    const QByteArray text = digest(textArea->utf8Text());
    const QString status = window.recordCountText() + window.lineCountText();
    const QString path = window.findChild<QLineEdit *>(QStringLiteral("pathEdit"))->text();
    QFile result(resultPath);
    const QByteArray earlier = result.open(QIODevice::ReadOnly) ? digest(result.readAll()) : QByteArray();
    result.close();
    click(window, button);
    while (window.isBusy() && window.backgroundTask().fraction() < fraction)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!window.isBusy())
        return "ended first";
    window.backgroundTask().cancel();
    while (window.isBusy())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QByteArray now = result.open(QIODevice::ReadOnly) ? digest(result.readAll()) : QByteArray();
    const bool kept = digest(textArea->utf8Text()) == text
        && window.recordCountText() + window.lineCountText() == status
        && window.findChild<QLineEdit *>(QStringLiteral("pathEdit"))->text() == path && now == earlier;
    return kept ? "kept" : "CHANGED";
}

// Clicks `button` and waits; the longest time the bar's fraction did not change
// meanwhile (seen every 10 ms), and the fraction it stood at.
std::pair<qint64, double> longestStandstill(vellomar::MainWindow &window, const char *button)
{
    click(window, button);
    QElapsedTimer since;
    since.start();
    double last = -1;
    std::pair<qint64, double> longest{0, 0.0};
    while (window.isBusy()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        const double now = window.backgroundTask().fraction();
        if (now != last) {
            last = now;
            since.restart();
        } else if (since.elapsed() > longest.first) {
            longest = {since.elapsed(), now};
        }
    }
    return longest;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    const QStringList args = QApplication::arguments();
    const QString mode = args.size() == 3 ? args[1] : QString();
    if ((args.size() != 2 && args.size() != 3)
        || (args.size() == 3 && mode != QLatin1String("--baseline") && mode != QLatin1String("--cancel")
            && mode != QLatin1String("--rules") && mode != QLatin1String("--progress"))) {
        std::fprintf(stderr, "usage: vellomar-window-bench [--baseline|--rules|--cancel|--progress] <file>\n");
        return 2;
    }
    const QString &input = args.back();
    QTemporaryDir dir; // the result goes beside a copy, not beside the caller's file
    const QString source = dir.filePath(QStringLiteral("source.txt"));
    if (!QFile::copy(input, source))
        return 1;
    const QString name = QFileInfo(input).fileName();

    if (mode == QLatin1String("--baseline")) {
        QPlainTextEdit edit;
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.resize(494, 324);
        edit.show();
        edit.setPlainText(QStringLiteral("warm-up"));
        QApplication::processEvents();
        const vellomar::LoadedText text = vellomar::loadTextFile(source.toStdString());
        QString loaded = QString::fromStdString(text.utf8);
        QString processed = QString::fromStdString(vellomar::cutText(text.utf8, vellomar::CutJob{}).bytes);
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

    if (mode == QLatin1String("--cancel")) {
        clickAndWait(window, "browseButton");
        window.findChild<QLineEdit *>(QStringLiteral("widthEdit"))->setText(QStringLiteral("7"));
        clickAndWait(window, "processButton"); // an earlier result to keep
        textArea->undo();
        const QString result = source + QStringLiteral("处理后.txt");
        std::printf("%-18s cancelled at", qPrintable(name));
        for (const double at : {0.10, 0.50, 0.95, 1.0}) {
            const char *browse = cancelledAt(window, "browseButton", at, result);
            const char *process = cancelledAt(window, "processButton", at, result);
            std::printf("  %3.0f%%: browse %s, process %s", at * 100, browse, process);
        }
        std::printf("\n");
        return 0;
    }

    if (mode == QLatin1String("--progress")) {
        const auto browse = longestStandstill(window, "browseButton");
        const auto process = longestStandstill(window, "processButton");
        std::printf("%-18s bar still at most: browse %5lld ms at %3.0f%%  process %5lld ms at %3.0f%%\n",
                    qPrintable(name), static_cast<long long>(browse.first), browse.second * 100,
                    static_cast<long long>(process.first), process.second * 100);
        return 0;
    }

    if (mode == QLatin1String("--rules")) {
        clickAndWait(window, "browseButton");
        const double byDefault = seconds([&] { clickAndWait(window, "processButton"); });
        textArea->undo();
        QApplication::processEvents();
        window.findChild<QComboBox *>(QStringLiteral("countCombo"))->setCurrentIndex(3); // 显示列宽
        window.findChild<QCheckBox *>(QStringLiteral("punctuationCheck"))->setChecked(true);
        const double byColumns = seconds([&] { clickAndWait(window, "processButton"); });
        std::printf("%-18s %6.1f MB  process %6.2f s  by columns with punctuation %6.2f s\n", qPrintable(name),
                    double(QFileInfo(source).size()) / 1e6, byDefault, byColumns);
        return 0;
    }

    // With the accessibility bus (bench/window.sh runs it so), the timings are taken
    // once Qt's bridge to it is up, as a screen reader would have it.
    if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")) {
        QElapsedTimer waited;
        waited.start();
        while (!QAccessible::isActive() && waited.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    Heartbeat heartbeat;
    heartbeat.start();
    const double browse = seconds([&] { clickAndWait(window, "browseButton"); });
    qint64 stall = heartbeat.stop();
    const double keyLoaded = keyAtTheEndMs(*textArea);
    heartbeat.start();
    const double process = seconds([&] { clickAndWait(window, "processButton"); });
    stall = std::max(stall, heartbeat.stop());
    const double keyResult = keyAtTheEndMs(*textArea);
    heartbeat.start();
    const double undo = seconds([&] { textArea->undo(); });
    stall = std::max(stall, heartbeat.stop());
    std::printf("%-18s %6.1f MB  browse %6.2f s  process %6.2f s  undo %6.2f s  peak %5ld MiB  stall %5lld ms  "
                "key %5.1f ms %5.1f ms  accessibility %s\n",
                qPrintable(name), double(QFileInfo(source).size()) / 1e6, browse, process, undo, peakMiB(),
                static_cast<long long>(stall), keyLoaded, keyResult, QAccessible::isActive() ? "on" : "off");
    return 0;
}
