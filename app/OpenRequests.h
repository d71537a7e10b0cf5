#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

namespace vellomar {

// Files handed to the window from elsewhere (the command line, a drop, a later
// start), opened one at a time once the window is free: no work under way and no
// message open. Files that come meanwhile wait, the latest few; a failure shows in
// the error box, one at a time.
class OpenRequests : public QObject
{
    Q_OBJECT

public:
    // `busy` tells whether work is under way; `open` starts opening a file, or throws.
    OpenRequests(QWidget *window, std::function<bool()> busy, std::function<void(const QString &)> open);

    // Adds `path`, closes a message about an earlier file, and opens it when free.
    void add(const QString &path);
    // Opens the next file waiting, if the window is free; the end of the work calls it.
    void openNext();
    bool isEmpty() const { return m_waiting.isEmpty(); }

private:
    QWidget *m_window;
    std::function<bool()> m_busy;
    std::function<void(const QString &)> m_open;
    QStringList m_waiting; // oldest first
};

} // namespace vellomar
