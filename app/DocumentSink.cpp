/*
 * Appends each block of cut text to a loader, which the caller takes once writing ends.
 */
#include "app/DocumentSink.h"

#include "app/DocumentLoader.h"
#include "app/TextArea.h"

namespace vellomar {

DocumentSink::DocumentSink(TextArea &textArea, qsizetype expectedSize)
    : m_textArea(textArea)
    , m_document(textArea.newDocument(expectedSize))
{
}

// Defined here because unique_ptr's deleter needs DocumentLoader complete.
DocumentSink::~DocumentSink() = default;

void DocumentSink::write(std::string_view bytes)
{
    m_document->append(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

void DocumentSink::discard()
{
    m_document = m_textArea.newDocument(0);
}

std::unique_ptr<DocumentLoader> DocumentSink::takeDocument()
{
    // Leaves m_document null, so write() must not follow.
    return std::move(m_document);
}

} // namespace vellomar
