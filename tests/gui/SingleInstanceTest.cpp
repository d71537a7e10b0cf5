#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class SingleInstance : public testing::Test
{
protected:
    QTemporaryDir runtime; // the user's runtime folder, as the session would give it

    std::unique_ptr<QProcess> start()
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(VELLOMAR_APP), {});
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // True once a running copy holds the lock.
    bool lockHeld() const
    {
        const QByteArray path = QFile::encodeName(QDir(runtime.path()).filePath(QStringLiteral("Vellomar")));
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

} // namespace
