#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace vellomar {

// One copy of the program per user session. The first copy holds a lock named after
// the program in the user's runtime folder for the life of the process; the system
// drops it when the process ends, however it ends. Beside it, the first copy listens
// on a local socket that only its user can reach, so that a later start can hand it
// a file to open.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False when another process holds the lock or the lock could not be made.
    bool isFirst() const { return m_fd >= 0; }
    // False when there is no folder of the user's own for the lock, so that no copy
    // can know of another.
    bool isAvailable() const { return !m_lockPath.isEmpty(); }

    // In the first copy: takes files handed over from later starts (fileReceived()).
    // A socket removed meanwhile (by a cleaner of /tmp) is made again.
    void listen();

    // In a later copy: hands `path` to the first, giving it a few seconds to answer;
    // false when it was not heard.
    bool handOver(const QString &path) const;

    // In a later copy: waits up to `ms` for the lock, as when the first copy is on its
    // way out; true once this copy is the first.
    bool waitToBeFirst(int ms);

    // In the first copy, on its way out: lets the lock go at once, so that a start
    // meanwhile becomes the first rather than hand its file to a window that is gone.
    void release();

signals:
    void fileReceived(const QString &path);

private:
    void readRequest();
    void listenOnSocket();

    QString m_lockPath;
    int m_fd = -1;
    QLocalServer *m_server = nullptr;
};

} // namespace vellomar
