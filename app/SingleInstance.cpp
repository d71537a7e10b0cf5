#include "app/SingleInstance.h"

#include "app/NativeNames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellomar {

namespace {

// A request is one line: this word, a tab, an absolute path in UTF-8; the first copy
// answers with the second line once it has taken it.
constexpr char RequestWord[] = "open";
constexpr char AnswerLine[] = "taken\n";
constexpr qsizetype MaxRequestSize = 8192;
constexpr int TimeoutMs = 3000;
constexpr int WatchIntervalMs = 1000; // how often the first copy looks at its socket

QString socketPath(const QString &lockPath)
{
    return lockPath + QStringLiteral(".socket");
}

// A folder of the user's own that no one else may write to: a lock or a socket in
// a folder someone else made could be taken or stood in for by them.
bool isPrivateFolder(const QString &folder)
{
    struct stat info
    {
    };
    return !folder.isEmpty() && ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 0022) == 0;
}

// The user's runtime folder; where it is missing or not the user's own, a private
// folder in the user's cache folder, made for the purpose.
QString lockFolder()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (isPrivateFolder(runtime))
        return runtime;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    const QString folder = QDir(cache).filePath(QStringLiteral("vellomar-runtime"));
    QDir().mkpath(cache);
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return isPrivateFolder(folder) ? folder : QString();
}

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
{
    const QString folder = lockFolder();
    if (folder.isEmpty())
        return;
    m_lockPath = QDir(folder).filePath(name);
    const QByteArray path = QFile::encodeName(m_lockPath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

SingleInstance::~SingleInstance()
{
    release();
}

void SingleInstance::release()
{
    if (m_server)
        m_server->close();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool SingleInstance::waitToBeFirst(int ms)
{
    if (m_lockPath.isEmpty() || isFirst())
        return isFirst();
    const int fd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    QElapsedTimer waited;
    waited.start();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (waited.elapsed() > ms) {
            ::close(fd);
            return false;
        }
        QThread::msleep(20);
    }
    m_fd = fd;
    return true;
}

void SingleInstance::listen()
{
    if (!isFirst() || m_server)
        return;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, &SingleInstance::readRequest);
        }
    });
    listenOnSocket();
    // Within the time a later start waits to be heard.
    auto *watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this, [this] {
        if (!QFileInfo::exists(socketPath(m_lockPath)))
            listenOnSocket();
    });
    watch->start(WatchIntervalMs);
}

void SingleInstance::listenOnSocket()
{
    m_server->close();
    // A socket left by a copy that ended without closing it: the lock says no copy
    // uses it now.
    QLocalServer::removeServer(socketPath(m_lockPath));
    m_server->listen(socketPath(m_lockPath));
}

void SingleInstance::readRequest()
{
    auto *socket = qobject_cast<QLocalSocket *>(sender());
    if (!socket)
        return;
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxRequestSize)
            socket->abort(); // too much: not one of ours
        return;
    }
    const QByteArray line = socket->readLine(MaxRequestSize + 1);
    const QByteArray prefix = QByteArray(RequestWord) + '\t';
    const QByteArray bytes = line.startsWith(prefix) && line.endsWith('\n')
        ? line.sliced(prefix.size(), line.size() - prefix.size() - 1)
        : QByteArray();
    // The name's own bytes, UTF-8 or not (NativeNames.h).
    const QString path = nameFromNative(bytes);
    if (path.isEmpty() || path.contains(QChar(0)) || !QDir::isAbsolutePath(path)) {
        socket->disconnectFromServer();
        return;
    }
    socket->write(AnswerLine);
    socket->disconnectFromServer(); // once the answer is written
    emit fileReceived(path);
}

bool SingleInstance::handOver(const QString &path) const
{
    if (m_lockPath.isEmpty())
        return false;
    QLocalSocket socket;
    // The first copy may be making its socket again (see listen()).
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        socket.connectToServer(socketPath(m_lockPath));
        if (socket.waitForConnected(TimeoutMs))
            break;
        if (waited.elapsed() > qint64(2) * WatchIntervalMs)
            return false;
        QThread::msleep(100);
    }
    socket.write(QByteArray(RequestWord) + '\t' + nativeName(path) + '\n');
    // Heard only once answered: a copy on its way out may still take the request
    // without ever reading it.
    QElapsedTimer answered;
    answered.start();
    while (!socket.canReadLine() && answered.elapsed() < TimeoutMs && socket.state() == QLocalSocket::ConnectedState)
        socket.waitForReadyRead(int(TimeoutMs - answered.elapsed()));
    const bool heard = socket.canReadLine() && socket.readLine() == AnswerLine;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(TimeoutMs);
    return heard;
}

} // namespace vellomar
