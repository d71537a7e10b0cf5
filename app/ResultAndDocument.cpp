#include "app/ResultAndDocument.h"

#include "app/DocumentLoader.h"
#include "app/TextArea.h"
#include "core/base/Messages.h"

#include <algorithm>
#include <cstring>

namespace vellomar {

ResultAndDocument::ResultAndDocument(const QString &resultPath, TextArea &textArea, qsizetype expectedSize,
                                     ResultEncoding encoding)
    : m_textArea(textArea)
    , m_document(textArea.newDocument(expectedSize))
{
    try {
        m_result = std::make_unique<ResultWriter>(resultPath);
        if (encoding != ResultEncoding::Utf8)
            m_encoded.emplace(*m_result, encoding, LineEnd::CrLf);
    } catch (const Error &e) {
        writeFailed(e.message());
    }
}

ResultAndDocument::~ResultAndDocument() = default;

void ResultAndDocument::writeFailed(const QString &message)
{
    m_encoded.reset();
    m_result.reset(); // an earlier result stays as it was
    m_writeError = message;
}

void ResultAndDocument::flush()
{
    const qsizetype filled = m_pos - m_buffer.get();
    if (m_result) {
        try {
            if (m_encoded)
                writeEncoded(filled);
            else
                m_result->write(m_buffer.get(), filled);
        } catch (const Error &e) {
            writeFailed(e.message());
        }
    }
    m_document->append(QByteArrayView(m_buffer.get(), filled));
    m_pos = m_buffer.get();
}

// Through the encoding, in slices the writer's buffer takes whole.
void ResultAndDocument::writeEncoded(qsizetype filled)
{
    constexpr qsizetype Slice = 1 << 14;
    for (qsizetype at = 0; at < filled; at += Slice) {
        const qsizetype size = std::min(Slice, filled - at);
        char *o = m_encoded->reserve(size);
        std::memcpy(o, m_buffer.get() + at, size_t(size));
        m_encoded->advance(o + size);
    }
}

// A blank text gives an empty result and an empty text area.
void ResultAndDocument::discard()
{
    m_pos = m_buffer.get();
    if (m_encoded)
        m_encoded->discard();
    else if (m_result)
        m_result->discard();
    m_document = m_textArea.newDocument(0);
}

void ResultAndDocument::finish()
{
    flush();
    if (!m_result)
        return;
    try {
        m_result->finishWriting();
    } catch (const Error &e) {
        writeFailed(e.message());
    }
}

std::unique_ptr<DocumentLoader> ResultAndDocument::takeDocument()
{
    return std::move(m_document);
}

} // namespace vellomar
