#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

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
