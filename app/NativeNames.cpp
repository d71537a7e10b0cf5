/*
 * Carries file names between raw bytes and QString without losing bytes that are not UTF-8.
 * Decoding keeps valid sequences as text and holds each stray byte as one code unit; encoding
 * splits the text at those units and puts the bytes back. The functions at the end pass names
 * through the engine's byte versions, so held bytes survive the trip.
 */
#include "app/NativeNames.h"

#include "core/base/Utf8Bytes.h"

#include <QStringList>

#include <dirent.h>

namespace vellomar {

namespace {

constexpr char16_t HeldBase = 0xDC00; // a held byte b is U+DC00 + b, b from 0x80

bool isHeldByte(QChar c)
{
    return c.unicode() >= HeldBase + 0x80 && c.unicode() <= HeldBase + 0xFF;
}

qsizetype validSequenceAt(const unsigned char *p, const unsigned char *end)
{
    return qsizetype(validUtf8SequenceLength(p, end));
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
        // Length 0 marks a byte that starts no valid sequence. Only that byte is held, so decoding
        // picks up again at the next one: 41 D6 42 gives "A", U+DCD6, "B".
        if (length == 0) {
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
    // toUtf8() cannot give a lone surrogate back as its byte, so only names without held bytes may
    // go through it whole.
    if (!holdsForeignBytes(name))
        return name.toUtf8();
    QByteArray bytes;
    // Three bytes for each UTF-16 unit is the most UTF-8 needs, as a surrogate pair makes four
    // bytes from two units.
    bytes.reserve(name.size() * 3);
    qsizetype from = 0;
    // The index runs one past the end so that the text after the last held byte is written too.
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

QString recoverNativeName(const QString &path)
{
    // The search walks down from the root, so a relative path comes back unchanged.
    if (!path.contains(QChar::ReplacementCharacter) || !path.startsWith(u'/'))
        return path;
    QString found;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        const QString folder = found.isEmpty() ? QStringLiteral("/") : found;
        QString next = found + u'/' + part;
        if (part.contains(QChar::ReplacementCharacter)) {
            // An earlier part may already hold recovered bytes, so the folder is opened by its
            // native name.
            DIR *entries = ::opendir(nativeName(folder).constData());
            if (!entries)
                return path;
            int matches = 0;
            while (const dirent *entry = ::readdir(entries)) {
                // Entries are compared as Qt would read them; two names that differ only in stray
                // bytes can read alike, hence the count.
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

QString absoluteName(const QString &path)
{
    // The std::string argument picks the engine's overload, not this function again.
    return nameOf(vellomar::absoluteName(pathOf(path)));
}

QString folderOf(const QString &path)
{
    return nameOf(vellomar::folderOf(pathOf(path)));
}

QString fileNameOf(const QString &path)
{
    return nameOf(vellomar::fileNameOf(pathOf(path)));
}

QString readableName(const QString &name)
{
    // The engine's answer here is text, so it is decoded with textOf() and holds no stray bytes.
    return textOf(vellomar::readableName(pathOf(name)));
}

} // namespace vellomar
