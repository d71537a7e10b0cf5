#include <QDir>
#include <QFile>
#include <QFileInfo>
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

    std::unique_ptr<QProcess> start(const QStringList &arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (runtimeFolder.isEmpty())
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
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
    QTemporaryDir temp;
    const QString open
        = temp.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::Permissions(0x7777)));
    runtimeFolder.clear();
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    auto first = start();
    const QString privateFolder = QDir(cache.path()).filePath(QStringLiteral("vellomar-runtime"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lockHeld(privateFolder); }, 10'000));
    EXPECT_FALSE(QFile::exists(QDir(open).filePath(QStringLiteral("Vellomar"))));

    auto second = start(); // in the same surroundings, it finds the lock
    qunsetenv("TMPDIR");
    EXPECT_TRUE(second->waitForFinished(5'000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    end(*first);
}

// Where no folder of the user's own can hold the lock, no copy can know of another:
// the window starts all the same, and says why on standard error.
TEST_F(SingleInstance, WithoutAPrivateFolderTheWindowStartsAndSaysSo)
{
    // The runtime folder in the temporary folder, made first by someone else, and open.
    QTemporaryDir temp;
    const QString open
        = temp.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::Permissions(0x7777)));
    const QString noCache = cache.filePath(QStringLiteral("a-file"));
    QFile(noCache).open(QIODevice::WriteOnly);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), noCache); // a file: no folder can be made in it
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELLOMAR_APP), {});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray err;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            err += process.readAllStandardError();
            return err.contains("single-instance lock");
        },
        10'000))
        << err.constData();
    EXPECT_EQ(process.state(), QProcess::Running);
    end(process);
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

} // namespace
