/*
 * Carries file names between the system's bytes and QString, and makes them readable for messages.
 * nameFromNative() holds each byte that is not UTF-8 as one code unit of its own, and nativeName()
 * turns such units back into bytes, so names for system calls go through it. The readable form is
 * for showing only: it decodes held bytes as GB18030 or escapes them, and does not open the file
 * again. Paths are made absolute here too, and names damaged by U+FFFD are looked up in their
 * folders.
 */
#include "core/write/NativeName.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <unistd.h>

namespace vellomar {

namespace {

// Byte C4, for example, is held as U+DCC4.
constexpr char16_t HeldBase = 0xDC00; // a held byte b is U+DC00 + b, b from 0x80

bool isHeldByte(QChar c)
{
    return c.unicode() >= HeldBase + 0x80 && c.unicode() <= HeldBase + 0xFF;
}

// The length of the valid UTF-8 sequence at the start of [p, end), or 0.
qsizetype validSequenceAt(const unsigned char *p, const unsigned char *end)
{
    const unsigned lead = p[0];
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte's range narrows for some leads: after E0 and F0 it shuts out overlong
        // forms, after ED the surrogates, and after F4 what lies above U+10FFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is compared first, so that a sequence cut off by the end is not read past it.
    if (end - p < length || p[1] < low || p[1] > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// A run of bytes that are not UTF-8, as GB18030 reads them where it does (GBK names
// are the common case), each other byte as \xHH.
QString readableRun(const QByteArray &run)
{
    // Past the end this gives 0, which no range below accepts, so a code cut off by the end of the
    // run is not taken.
    const auto at = [&](qsizetype i) { return i < run.size() ? static_cast<unsigned char>(run[i]) : 0u; };
    const auto between = [](unsigned b, unsigned low, unsigned high) { return b >= low && b <= high; };
    QString readable;
    for (qsizetype i = 0; i < run.size();) {
        qsizetype length = 0;
        if (between(at(i), 0x81, 0xFE) && between(at(i + 1), 0x30, 0x39) && between(at(i + 2), 0x81, 0xFE)
            && between(at(i + 3), 0x30, 0x39))
            length = 4;
        else if (between(at(i), 0x81, 0xFE) && between(at(i + 1), 0x40, 0xFE) && at(i + 1) != 0x7F)
            length = 2;
        if (length != 0) {
            // A fresh decoder for each code, so that an error in one does not carry over to the
            // next. A code that fails to decode has only its first byte escaped, and the search
            // resumes at the byte after it.
            QStringDecoder gb18030("GB18030");
            const QString read = gb18030(run.sliced(i, length));
            if (gb18030.isValid() && !gb18030.hasError() && !read.isEmpty()
                && !read.contains(QChar::ReplacementCharacter)) {
                readable += read;
                i += length;
                continue;
            }
        }
        readable += QString::asprintf("\\x%02X", at(i));
        ++i;
    }
    return readable;
}

} // namespace

QString nameFromNative(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p != end) {
        const qsizetype length = validSequenceAt(p, end);
        if (length == 0) {
            // Moves on by one byte only, since a valid character may start right after: C3 28
            // becomes U+DCC3 and "(".
            name += QChar(char16_t(HeldBase + *p));
            ++p;
            continue;
        }
        name += QString::fromUtf8(reinterpret_cast<const char *>(p), length);
        p += length;
    }
    return name;
}

QByteArray nativeName(const QString &name)
{
    if (!holdsForeignBytes(name))
        return name.toUtf8();
    QByteArray bytes;
    bytes.reserve(name.size() * 3);
    qsizetype from = 0;
    // Runs one step past the last character, so that the text after the last held byte is
    // converted as well.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isHeldByte(name[i]))
            continue;
        bytes += QStringView(name).sliced(from, i - from).toUtf8();
        if (i < name.size())
            bytes += char(name[i].unicode() - HeldBase);
        from = i + 1;
    }
    return bytes;
}

bool holdsForeignBytes(const QString &name)
{
    for (const QChar c : name) {
        if (isHeldByte(c))
            return true;
    }
    return false;
}

QString absoluteName(const QString &path)
{
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    char here[PATH_MAX];
    // Without a name for the current folder the path stays relative; currentFolderError() makes
    // the same call to tell why.
    if (!::getcwd(here, sizeof here))
        return QDir::cleanPath(path);
    return QDir::cleanPath(nameFromNative(here) + u'/' + path);
}

int currentFolderError()
{
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here))
        return 0;
    return errno == ERANGE ? ENAMETOOLONG : errno; // a path longer than any the system takes
}

QString folderOf(const QString &path)
{
    const QString absolute = absoluteName(path);
    const qsizetype slash = absolute.lastIndexOf(u'/');
    // In "/a.txt" the only slash is at 0, and cutting there would leave an empty name instead of
    // the root.
    return slash <= 0 ? QStringLiteral("/") : absolute.first(slash);
}

QString fileNameOf(const QString &path)
{
    // Without a slash, lastIndexOf() gives -1 and the whole path is the name; a path ending in a
    // slash gives an empty one.
    return path.sliced(path.lastIndexOf(u'/') + 1);
}

// Walks the path from the root and, for each part holding U+FFFD, looks in its folder for the
// entry that reads the same. Parts already recovered make up the folder's name, so it can be
// opened by its real bytes. If a folder cannot be opened or the match is not unique, the path
// comes back unchanged.
QString recoverNativeName(const QString &path)
{
    if (!path.contains(QChar::ReplacementCharacter) || !path.startsWith(u'/'))
        return path;
    QString found;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        const QString folder = found.isEmpty() ? QStringLiteral("/") : found;
        QString next = found + u'/' + part;
        if (part.contains(QChar::ReplacementCharacter)) {
            DIR *entries = ::opendir(nativeName(folder).constData());
            if (!entries)
                return path;
            // Different names can read alike: the single bytes C4 and C5 both become U+FFFD, and
            // picking either could name the wrong file.
            int matches = 0;
            while (const dirent *entry = ::readdir(entries)) {
                if (QString::fromUtf8(entry->d_name) == part) {
                    next = found + u'/' + nameFromNative(entry->d_name);
                    ++matches;
                }
            }
            ::closedir(entries);
            if (matches != 1)
                return path;
        }
        found = next;
    }
    return found;
}

namespace {
QString readablePart(const QString &name);
} // namespace

// Each part of a path is read alone: a name in GBK sits among folders in UTF-8. A
// part that is not UTF-8 as a whole and is GB18030 as a whole is shown as GB18030,
// even where some of its bytes would make a UTF-8 letter (C4 BC of 文件).
QString readableName(const QString &name)
{
    if (!holdsForeignBytes(name))
        return readablePart(name);
    QStringList parts = name.split(u'/');
    for (QString &part : parts) {
        if (!holdsForeignBytes(part)) {
            part = readablePart(part);
            continue;
        }
        QStringDecoder gb18030("GB18030");
        const QString read = gb18030(nativeName(part));
        // The decoded text still goes through readablePart(), which escapes the control characters
        // in it.
        part = !gb18030.hasError() && !read.contains(QChar::ReplacementCharacter) ? readablePart(read)
                                                                                  : readablePart(part);
    }
    return parts.join(u'/');
}

namespace {

QString readablePart(const QString &name)
{
    QString readable;
    qsizetype i = 0;
    while (i < name.size()) {
        if (!isHeldByte(name[i])) {
            // A control character (a newline, ESC) would act on the terminal.
            const char16_t c = name[i++].unicode();
            // A newline is shown as \x0A.
            if (c < 0x20 || c == 0x7F)
                readable += QString::asprintf("\\x%02X", unsigned(c));
            else
                readable += QChar(c);
            continue;
        }
        // Neighbouring held bytes are gathered before reading, because a GB18030 code needs its
        // bytes together.
        QByteArray run;
        for (; i < name.size() && isHeldByte(name[i]); ++i)
            run += char(name[i].unicode() - HeldBase);
        readable += readableRun(run);
    }
    return readable;
}

} // namespace

} // namespace vellomar
