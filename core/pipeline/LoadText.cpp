#include "core/pipeline/LoadText.h"

#include "core/base/HugePages.h"
#include "core/cut/LineScanner.h"
#include "core/decode/SourceDecoder.h"

namespace vellomar {

namespace {

// Builds the line-list form of a source's lines: every line followed by CR LF.
class LineListBuilder
{
public:
    LineListBuilder(std::string &text, TextEncoding encoding)
        : m_text(text)
        , m_encoding(encoding)
    {
    }

    void feed(const char *p, const char *end)
    {
        m_scanner.feed(
            p, end, [this](const char *text, std::ptrdiff_t n) { m_text.append(text, size_t(n)); },
            [this] { m_text.append("\r\n", 2); });
    }

    LoadedText finish()
    {
        if (m_scanner.lineOpen())
            m_text.append("\r\n", 2);
        return {std::move(m_text), m_scanner.recordCount(), 0, m_encoding};
    }

private:
    std::string &m_text;
    TextEncoding m_encoding;
    LineScanner m_scanner;
};

struct LoadJob
{
    std::string text;

    LineListBuilder make(TextEncoding encoding) { return {text, encoding}; }
    void restart() { text.clear(); } // keeps the room reserved for the text
};

} // namespace

LoadedText loadText(ByteSource &source, Progress *progress)
{
    LoadJob job;
    // Room for the text in one piece, so that it never moves while it grows: at
    // most two bytes of UTF-8 for each byte of the source (a lone LF becomes CR LF).
    // Only what is written takes memory.
    job.text.reserve(size_t(2 * source.size() + 2));
    adviseHugePages(job.text.data(), job.text.capacity());
    return decodeSource(source, job, progress);
}

} // namespace vellomar
