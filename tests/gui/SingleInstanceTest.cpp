#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class SingleInstance : public testing::Test
{
protected:
    QTemporaryDir runtime; // the user's runtime folder, as the session would give it

    QTemporaryDir cache;
    QString runtimeFolder = runtime.path();
    QString cacheFolder = cache.path();
    QTemporaryDir temp;
    QString tempFolder; // TMPDIR, when set

    // Leaves XDG_RUNTIME_DIR unset, so that the runtime folder is one in the temporary
    // folder, and makes that one first, open to everyone, as someone else could.
    // Returns it.
    QString runtimeFolderTakenByAnother()
    {
        QString open = temp.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));
        EXPECT_TRUE(QDir().mkdir(open));
        EXPECT_TRUE(QFile::setPermissions(open, QFileDevice::Permissions(0x7777)));
        runtimeFolder.clear();
        tempFolder = temp.path();
        return open;
    }

    std::unique_ptr<QProcess> start(const QStringList &arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (runtimeFolder.isEmpty())
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        if (!tempFolder.isEmpty())
            env.insert(QStringLiteral("TMPDIR"), tempFolder);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheFolder);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(VELLOMAR_APP), arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // True once a running copy holds the lock.
    bool lockHeld(const QString &folder = {}) const
    {
        const QByteArray path
            = QFile::encodeName(QDir(folder.isEmpty() ? runtime.path() : folder).filePath(QStringLiteral("Vellomar")));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        ::close(fd);
        return held;
    }

    static void end(QProcess &process)
    {
        process.kill();
        process.waitForFinished();
    }
};

TEST_F(SingleInstance, ASecondCopyEndsAtOnceAndALaterOneStarts)
{
    auto first = start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lockHeld(); }, 10'000));

    auto second = start();
    EXPECT_TRUE(second->waitForFinished(5'000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    end(*first); // killed: the system lets go of the lock
    auto third = start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lockHeld(); }, 10'000));
    EXPECT_EQ(third->state(), QProcess::Running);
    end(*third);
}

// Without XDG_RUNTIME_DIR, the runtime folder is one in the temporary folder, which
// someone else may have made first, and open to them: the lock then goes to a private
// folder in the user's cache, and the program still starts.
TEST_F(SingleInstance, AnOpenRuntimeFolderIsPassedOverForAPrivateOne)
{
    const QString open = runtimeFolderTakenByAnother();
    auto first = start();
    const QString privateFolder = QDir(cache.path()).filePath(QStringLiteral("vellomar-runtime"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lockHeld(privateFolder); }, 10'000));
    EXPECT_FALSE(QFile::exists(QDir(open).filePath(QStringLiteral("Vellomar"))));

    auto second = start(); // in the same surroundings, it finds the lock
    EXPECT_TRUE(second->waitForFinished(5'000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    end(*first);
}

// Where no folder of the user's own can hold the lock, no copy can know of another:
// the window starts all the same, and says why on standard error.
TEST_F(SingleInstance, WithoutAPrivateFolderTheWindowStartsAndSaysSo)
{
    runtimeFolderTakenByAnother();
    cacheFolder = writeFile(cache.filePath(QStringLiteral("a-file")), {}); // no folder can be made in it
    auto process = start();
    QByteArray err;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            err += process->readAllStandardError();
            return err.contains("single-instance lock");
        },
        10'000))
        << err.constData();
    EXPECT_EQ(process->state(), QProcess::Running);
    end(*process);
}

// A copy that holds the lock but does not answer: a later start with a file says so
// and fails, rather than end as if the file had been opened.
TEST_F(SingleInstance, ALaterStartThatIsNotHeardSaysSo)
{
    const QByteArray lock = QFile::encodeName(QDir(runtime.path()).filePath(QStringLiteral("Vellomar")));
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    auto later = start({QStringLiteral("/tmp/some.txt")});
    EXPECT_TRUE(later->waitForFinished(15'000));
    EXPECT_EQ(later->exitCode(), 1);
    EXPECT_TRUE(later->readAllStandardError().contains("did not answer; /tmp/some.txt was not opened"));
    ::close(fd);
}

// A copy on its way out (a window that held a large text takes a moment to go) takes
// a request on its socket and never reads it, then lets the lock go: a start with a
// file meanwhile is not lost, but becomes the first copy and opens it.
TEST_F(SingleInstance, AStartWhileTheFirstCopyEndsIsNotLost)
{
    const QString lockPath = QDir(runtime.path()).filePath(QStringLiteral("Vellomar"));
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    QLocalServer ending;
    ASSERT_TRUE(ending.listen(lockPath + QStringLiteral(".socket")));
    auto later = start({QStringLiteral("/tmp/some.txt")});
    ASSERT_TRUE(ending.waitForNewConnection(5'000));
    QTest::qWait(300);
    ending.close();
    ::close(fd); // gone
    EXPECT_TRUE(QTest::qWaitFor([&] { return lockHeld(); }, 10'000));
    EXPECT_FALSE(later->waitForFinished(1'000));
    EXPECT_EQ(later->state(), QProcess::Running) << later->readAllStandardError().constData();
    end(*later);
}

} // namespace
