#include "core/SourceText.h"

#include "core/Error.h"
#include "core/HugePages.h"
#include "core/LineScanner.h"
#include "core/SourceDecoder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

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

void openSourceFile(QFile &file, const QString &path)
{
    if (path.isEmpty())
        throw Error(QStringLiteral("Cannot open file \"\". The file name is empty"));
    file.setFileName(path);
    if (file.open(QIODevice::ReadOnly))
        return;
    // Qt words a directory in its own way; give the system's reason like for the rest.
    throw fileOpenError(path, QFileInfo(path).isDir() ? qt_error_string(EISDIR) : file.errorString());
}

namespace {

// Builds the line-list form of a source's lines: every line followed by CR LF.
class LineListBuilder
{
public:
    explicit LineListBuilder(QByteArray &text)
        : m_text(text)
    {
    }

    void feed(const char *p, const char *end)
    {
        m_scanner.feed(
            p, end, [this](const char *text, qsizetype n) { m_text.append(text, n); },
            [this] { m_text.append("\r\n", 2); });
    }

    LoadedText finish()
    {
        if (m_scanner.lineOpen())
            m_text.append("\r\n", 2);
        return {std::move(m_text), m_scanner.recordCount()};
    }

private:
    QByteArray &m_text;
    LineScanner m_scanner;
};

struct LoadJob
{
    QByteArray text;

    LineListBuilder make() { return LineListBuilder(text); }
    void restart() { text.resize(0); } // keeps the room reserved for the text
};

} // namespace

bool isStreamOrDevice(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile() && !info.isDir();
}

LoadedText readSourceText(const QString &path, Progress *progress)
{
    if (isStreamOrDevice(path))
        throw fileOpenError(path, QStringLiteral("Not a regular file"));
    QFile file;
    openSourceFile(file, path);
    return readSourceText(file, path, progress);
}

LoadedText readSourceText(QIODevice &source, const QString &path, Progress *progress)
{
    LoadJob job;
    // Room for the text in one piece, so that it never moves while it grows: at
    // most two bytes of UTF-8 for each byte of the source (a lone LF becomes CR LF).
    // Only what is written takes memory.
    job.text.reserve(2 * source.size() + 2);
    adviseHugePages(job.text);
    return detail::decodeSourceStream(source, path, job, progress);
}

} // namespace vellomar
