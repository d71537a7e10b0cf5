#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

// Small helpers shared by the tests.

inline QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A test name made of a case's name: GoogleTest takes letters, digits and _ only.
inline std::string testNameOf(std::string name)
{
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// As root, becomes the unprivileged user "nobody", so that file permissions apply
// as they do for a user. False when that failed.
inline bool dropRoot()
{
    if (geteuid() != 0)
        return true;
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

// Files whose names are bytes that may not be UTF-8, made and read without Qt's file
// classes, which would read the name as UTF-8.
inline bool writeNativeFile(const QByteArray &path, const QByteArray &bytes)
{
    QFile file;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd >= 0 && file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)
        && file.write(bytes) == bytes.size();
}

// A temporary folder that goes with everything in it, names that are not UTF-8 too,
// which QTemporaryDir reads as UTF-8 and so cannot remove.
class TemporaryDir : public QTemporaryDir
{
public:
    TemporaryDir() = default;
    ~TemporaryDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(path()).toStdString(), ignored);
    }
    TemporaryDir(const TemporaryDir &) = delete;
    TemporaryDir &operator=(const TemporaryDir &) = delete;
};

inline QByteArray readNativeFile(const QByteArray &path)
{
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return "<missing>";
    return file.readAll();
}

// Whether the address or the thread sanitizer runs the tests: their allocators end
// the process on an allocation they cannot make, and reserve more address space than
// a limit on it allows, so the tests of running out of memory cannot run under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SanitizerOwnsMemory = true;
#elif defined(__has_feature)
inline constexpr bool SanitizerOwnsMemory = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
inline constexpr bool SanitizerOwnsMemory = false;
#endif
