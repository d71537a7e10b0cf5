#include "app/BackgroundTask.h"

#include "app/ErrorBox.h"
#include "app/WindowMessages.h"

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <exception>

namespace vellomar {

namespace {

constexpr int BusyCursorDelayMs = 100;
constexpr int ProgressDialogDelayMs = 1000;
constexpr int ProgressSteps = 1000;

std::function<void()> &workerHook()
{
    static std::function<void()> hook;
    return hook;
}

bool isUserInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

BackgroundTask::BackgroundTask(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_cursorTimer(new QTimer(this))
    , m_dialogTimer(new QTimer(this))
    , m_progressTimer(new QTimer(this))
{
    m_cursorTimer->setSingleShot(true);
    m_cursorTimer->setInterval(BusyCursorDelayMs);
    m_dialogTimer->setSingleShot(true);
    m_dialogTimer->setInterval(ProgressDialogDelayMs);
    m_progressTimer->setInterval(100);
    connect(m_cursorTimer, &QTimer::timeout, this, &BackgroundTask::showBusyCursor);
    connect(m_dialogTimer, &QTimer::timeout, this, &BackgroundTask::showProgressDialog);
    connect(m_progressTimer, &QTimer::timeout, this, &BackgroundTask::updateProgress);
}

BackgroundTask::~BackgroundTask()
{
    if (m_thread) {
        m_progress->cancel();
        m_thread->wait();
        delete m_thread;
    }
    if (m_cursorShown)
        QApplication::restoreOverrideCursor();
}

void BackgroundTask::setWorkerHook(std::function<void()> hook)
{
    workerHook() = std::move(hook);
}

void BackgroundTask::start(const QString &label, int stages, Work work, Done done)
{
    if (m_thread)
        return; // one piece of work at a time
    m_label = label;
    m_progress = std::make_shared<Progress>();
    m_progress->setStageCount(stages);
    auto error = std::make_shared<std::exception_ptr>();
    if (workerHook())
        m_progress->setStageListener(workerHook());
    m_thread = QThread::create([work = std::move(work), progress = m_progress, error] {
        try {
            if (workerHook())
                workerHook()();
            work(*progress);
            if (workerHook())
                workerHook()();
        } catch (...) {
            *error = std::current_exception();
        }
    });
    connect(m_thread, &QThread::finished, this, [this, error, done = std::move(done)] {
        const bool cancelled = m_progress->isCancelled();
        end();
        runGuarded([&] {
            // However far the work got, nothing was changed: nothing to say.
            if (cancelled)
                return;
            if (*error)
                std::rethrow_exception(*error);
            done();
        });
        emit finished();
    });
    qApp->installEventFilter(this);
    m_cursorTimer->start();
    m_dialogTimer->start();
    m_thread->start();
}

void BackgroundTask::cancel()
{
    if (m_progress)
        m_progress->cancel();
}

void BackgroundTask::end()
{
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    qApp->removeEventFilter(this);
    m_cursorTimer->stop();
    m_dialogTimer->stop();
    m_progressTimer->stop();
    if (m_dialog) {
        // Hidden at once, and what it covered drawn again, rather than left until
        // the next event loop round deletes it.
        m_dialog->hide();
        m_dialog->deleteLater();
        m_window->update();
    }
    m_dialog = nullptr;
    if (m_cursorShown)
        QApplication::restoreOverrideCursor();
    m_cursorShown = false;
}

bool BackgroundTask::eventFilter(QObject *watched, QEvent *event)
{
    // Input to the window is held back; the progress dialog, a window of its own,
    // still takes its Cancel.
    if (isUserInput(event) && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == m_window)
        return true;
    return QObject::eventFilter(watched, event);
}

void BackgroundTask::showBusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursorShown = true;
}

void BackgroundTask::showProgressDialog()
{
    m_dialog = new QProgressDialog(m_label, messages::cancel(), 0, ProgressSteps, m_window);
    m_dialog->setObjectName(QStringLiteral("progressDialog"));
    m_dialog->setWindowTitle(QCoreApplication::applicationName());
    // Not modal: the input filter above already holds back the window's input, and a
    // window that a modal dialog blocks never hears the window manager's close, which
    // must cancel the work and end the program.
    m_dialog->setWindowModality(Qt::NonModal);
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    connect(m_dialog, &QProgressDialog::canceled, this, &BackgroundTask::cancel);
    updateProgress();
    m_dialog->show();
    // The dialog's Cancel is to be clicked: an arrow with the busy sign.
    if (m_cursorShown)
        QApplication::changeOverrideCursor(Qt::BusyCursor);
    m_progressTimer->start();
}

void BackgroundTask::updateProgress()
{
    if (m_dialog && m_progress)
        m_dialog->setValue(int(m_progress->fraction() * ProgressSteps));
}

} // namespace vellomar
