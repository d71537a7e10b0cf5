/*
 * Fills one buffer and sends it, when full or at the end, to both the result file and the new
 * document. A failed write drops the file side and keeps the message, while the document goes on
 * growing. finish() must come before the result and document are taken, or the last partly filled
 * buffer is missing from both.
 */
#include "app/ResultAndDocument.h"

#include "app/DocumentLoader.h"
#include "app/TextArea.h"

namespace vellomar {

ResultAndDocument::ResultAndDocument(const QString &resultPath, const QString &sourcePath, TextArea &textArea,
                                     qsizetype expectedSize, const ResultForm &form, TextEncoding readFrom)
    : m_textArea(textArea)
    , m_document(textArea.newDocument(expectedSize))
{
    try {
        m_result = std::make_unique<ResultWriter>(pathOf(resultPath), ResultWriter::Sync::ToDisk,
                                                  ResultWriter::Delivery::WhenWhole, ResultWriter::Target::RegularFile,
                                                  resultPermissionsFor(pathOf(sourcePath)));
        // The formed writer works on *m_result, so it is made second.
        m_formed.emplace(*m_result, form, readFrom);
    } catch (const Error &e) {
        writeFailed(messageOf(e));
    }
}

ResultAndDocument::~ResultAndDocument() = default;

void ResultAndDocument::writeFailed(const QString &message)
{
    // It goes before the ResultWriter it refers to.
    m_formed.reset();
    m_result.reset(); // an earlier result stays as it was
    m_writeError = message;
}

void ResultAndDocument::flush()
{
    const qsizetype filled = m_pos - m_buffer.get();
    if (m_formed) {
        try {
            m_formed->write(m_buffer.get(), filled);
        } catch (const Error &e) {
            writeFailed(messageOf(e));
        }
    }
    // Reached after a failed write as well, so the shown text stays complete.
    m_document->append(QByteArrayView(m_buffer.get(), filled));
    m_pos = m_buffer.get();
}

// A blank text gives an empty result and an empty text area.
void ResultAndDocument::discard()
{
    m_pos = m_buffer.get();
    if (m_formed)
        m_formed->discard();
    // Buffers flushed earlier are already in the old document, so rewinding alone would not empty
    // it; a new one takes its place.
    m_document = m_textArea.newDocument(0);
}

void ResultAndDocument::finish()
{
    flush();
    // The flush just above may itself have failed and dropped the result.
    if (!m_result)
        return;
    try {
        m_result->finishWriting();
    } catch (const Error &e) {
        writeFailed(messageOf(e));
    }
}

std::unique_ptr<DocumentLoader> ResultAndDocument::takeDocument()
{
    return std::move(m_document);
}

} // namespace vellomar
