#include "SourceText.h"

#include "Error.h"
#include "Gb18030.h"
#include "LineScanner.h"
#include "SourceDecoder.h"
#include "Utf8.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <cerrno>
#include <optional>
#include <utility>

namespace vellomar {

ByteOrderMark detectByteOrderMark(QByteArrayView head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return {SourceEncoding::Utf8, 3};
    if (head.startsWith("\xFF\xFE"))
        return {SourceEncoding::Utf16LE, 2};
    if (head.startsWith("\xFE\xFF"))
        return {SourceEncoding::Utf16BE, 2};
    return {SourceEncoding::Unmarked, 0};
}

QString encodingErrorMessage()
{
    return QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");
}

namespace {

// The text of strict UTF-8, or nothing when the bytes are not valid UTF-8.
std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    const qsizetype units = utf8ToUtf16(bytes.data(), bytes.data() + bytes.size(), reinterpret_cast<char16_t *>(text.data()));
    if (units < 0)
        return std::nullopt;
    text.truncate(units);
    return text;
}

} // namespace

QString decodeSource(QByteArrayView bytes)
{
    const ByteOrderMark mark = detectByteOrderMark(bytes);
    const QByteArrayView body = bytes.sliced(mark.length);

    switch (mark.encoding) {
    case SourceEncoding::Utf8:
    case SourceEncoding::Unmarked: {
        if (std::optional<QString> text = decodeUtf8(body))
            return *std::move(text);
        if (mark.encoding == SourceEncoding::Utf8)
            throw Error(encodingErrorMessage());
        return gb18030ToUtf16(body);
    }
    case SourceEncoding::Utf16LE:
    case SourceEncoding::Utf16BE: {
        if (body.size() == 1)
            throw Error(encodingErrorMessage());
        QString text(body.size() / 2, Qt::Uninitialized);
        utf16FromBytes(body.data(), text.size(), mark.encoding == SourceEncoding::Utf16LE,
                       reinterpret_cast<char16_t *>(text.data()));
        return text;
    }
    }
    Q_UNREACHABLE();
}

void utf16FromBytes(const char *bytes, qsizetype units, bool littleEndian, char16_t *out)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes);
    for (qsizetype i = 0; i < units; ++i, in += 2)
        out[i] = littleEndian ? char16_t(in[0] | in[1] << 8) : char16_t(in[0] << 8 | in[1]);
}

TextLines splitLines(QStringView text)
{
    // The whole text is at hand, so every line arrives in one piece.
    TextLines lines;
    QString current;
    BasicLineScanner<char16_t> scanner;
    const char16_t *begin = text.utf16();
    scanner.feed(
        begin, begin + text.size(), [&current](const char16_t *p, qsizetype n) { current = QStringView(p, n).toString(); },
        [&lines, &current] { lines.append(std::exchange(current, QString())); });
    if (scanner.lineOpen())
        lines.append(current);
    return lines;
}

QString lineListText(const TextLines &lines)
{
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += u"\r\n";
    }
    return text;
}

void openSourceFile(QFile &file, const QString &path)
{
    file.setFileName(path);
    if (file.open(QIODevice::ReadOnly))
        return;
    // Qt words a directory in its own way; give the system's reason like for the rest.
    throw fileOpenError(path, QFileInfo(path).isDir() ? qt_error_string(EISDIR) : file.errorString());
}

namespace {

// Builds the line-list form of a source's lines: every line followed by CR LF.
template <typename Unit>
class LineListBuilder
{
public:
    explicit LineListBuilder(QByteArray &text)
        : m_text(text)
    {
    }

    void feed(const Unit *p, const Unit *end)
    {
        m_scanner.feed(p, end, [this](const Unit *text, qsizetype n) { append(text, n); },
                       [this] { m_text.append("\r\n", 2); });
    }

    LoadedText finish()
    {
        if (m_scanner.lineOpen())
            m_text.append("\r\n", 2);
        return {std::move(m_text), m_scanner.recordCount()};
    }

private:
    void append(const Unit *text, qsizetype n)
    {
        if constexpr (sizeof(Unit) == 1) {
            m_text.append(text, n);
        } else {
            // A pair always comes whole; a lone half becomes U+FFFD, as in a result.
            const qsizetype used = m_text.size();
            m_text.resize(used + m_encoder.requiredSpace(n));
            char *end = m_encoder.appendToBuffer(m_text.data() + used, QStringView(text, n));
            m_text.truncate(end - m_text.constData());
        }
    }

    QByteArray &m_text;
    BasicLineScanner<Unit> m_scanner;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

struct LoadJob
{
    QByteArray text;

    template <typename Unit>
    LineListBuilder<Unit> make()
    {
        return LineListBuilder<Unit>(text);
    }
    void restart() { text.resize(0); } // keeps the room reserved for the text
};

} // namespace

LoadedText readSourceText(const QString &path, Progress *progress)
{
    QFile file;
    openSourceFile(file, path);
    LoadJob job;
    // Room for the text in one piece, so that it never moves while it grows: at
    // most two bytes of UTF-8 for each byte of the source (a lone LF becomes CR LF).
    // Only what is written takes memory.
    job.text.reserve(2 * file.size() + 2);
    return detail::decodeSourceStream(file, path, job, progress);
}

TextLines LoadSourceFile(const QString &path)
{
    QFile file;
    openSourceFile(file, path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw fileOpenError(path, file.errorString());
    return splitLines(decodeSource(bytes));
}

} // namespace vellomar
