#include "core/SourceText.h"

#include "core/SourceFile.h"

#include "core/base/HugePages.h"
#include "core/base/Messages.h"
#include "core/cut/LineScanner.h"
#include "core/decode/SourceDecoder.h"

#include <QFile>

namespace vellomar {

namespace {

// Builds the line-list form of a source's lines: every line followed by CR LF.
class LineListBuilder
{
public:
    LineListBuilder(QByteArray &text, TextEncoding encoding)
        : m_text(text)
        , m_encoding(encoding)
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
        return {std::move(m_text), m_scanner.recordCount(), 0, m_encoding};
    }

private:
    QByteArray &m_text;
    TextEncoding m_encoding;
    LineScanner m_scanner;
};

struct LoadJob
{
    QByteArray text;

    LineListBuilder make(TextEncoding encoding) { return {text, encoding}; }
    void restart() { text.resize(0); } // keeps the room reserved for the text
};

} // namespace

LoadedText readSourceText(const QString &path, Progress *progress)
{
    if (isStreamOrDevice(path))
        throw fileOpenError(path, messages::notRegularSource());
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
