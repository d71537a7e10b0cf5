#include "app/OpenRequests.h"

#include "app/ErrorBox.h"

#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace vellomar {

OpenRequests::OpenRequests(QWidget *window, std::function<bool()> busy, std::function<void(const QString &)> open)
    : QObject(window)
    , m_window(window)
    , m_busy(std::move(busy))
    , m_open(std::move(open))
{
}

void OpenRequests::add(const QString &path)
{
    // A flood of requests (a script, or someone else's) keeps only the latest few.
    constexpr qsizetype MaxWaiting = 8;
    m_waiting.removeAll(path);
    m_waiting.append(path);
    if (m_waiting.size() > MaxWaiting)
        m_waiting.removeFirst();
    // A message still open about an earlier file is stale once another comes: it
    // goes, rather than stay in front of the new file.
    for (QMessageBox *box : m_window->findChildren<QMessageBox *>())
        box->close();
    QTimer::singleShot(0, this, &OpenRequests::openNext);
}

// Never from inside a message box: its own loop would take the next request, whose
// box would open inside it, and so on without end.
void OpenRequests::openNext()
{
    if (m_waiting.isEmpty() || m_busy())
        return; // the end of the work calls again
    if (isMessageBoxOpen()) {
        QTimer::singleShot(50, this, &OpenRequests::openNext);
        return;
    }
    const QString path = m_waiting.takeFirst();
    runGuarded([&] { m_open(path); });
    if (!m_busy()) // it failed at once
        QTimer::singleShot(0, this, &OpenRequests::openNext);
}

} // namespace vellomar
