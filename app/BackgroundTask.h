#pragma once

#include "core/base/Progress.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QThread;
class QTimer;
class QWidget;

namespace vellomar {

// Runs a window's long work off the GUI thread, one piece at a time, and shows that
// the window is busy: from the start its controls take no input (so a click made
// meanwhile is not queued up for later), past about 100 ms the cursor shows it, and
// past about a second a progress dialog tells how far the work is and offers to
// cancel it. A cancelled piece of work changes nothing that the window shows: the
// work prepares everything away from the GUI thread, and `done` only puts it in
// place, never once Cancel was clicked, however late.
class BackgroundTask : public QObject
{
    Q_OBJECT

public:
    using Work = std::function<void(Progress &)>;
    using Done = std::function<void()>;

    explicit BackgroundTask(QWidget *window);
    ~BackgroundTask() override; // cancels any work and waits for it

    // Runs `work` on a worker thread; once it has ended, on the GUI thread, `done`
    // when it succeeded, or the error box with what it threw. `done` may throw too.
    // `label` says in the progress dialog what is being done; `stages` is how many
    // stages the work reports progress for.
    void start(const QString &label, int stages, Work work, Done done);

    bool isBusy() const { return m_thread != nullptr; }
    void cancel();
    // How much of the work under way is done, from 0 to 1, as the progress bar shows.
    double fraction() const { return m_progress && m_thread ? m_progress->fraction() : 0.0; }

    // For tests: runs on the worker thread before each piece of work, as each of its
    // stages starts, and once it has ended, so that a test can hold the worker where
    // it likes.
    static void setWorkerHook(std::function<void()> hook);

signals:
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showBusyCursor();
    void showProgressDialog();
    void updateProgress();
    void end();

    QWidget *m_window;
    QThread *m_thread = nullptr;
    std::shared_ptr<Progress> m_progress;
    QString m_label;
    QTimer *m_cursorTimer;
    QTimer *m_dialogTimer;
    QTimer *m_progressTimer;
    QPointer<QProgressDialog> m_dialog;
    bool m_cursorShown = false;
};

} // namespace vellomar
