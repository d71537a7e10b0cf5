/*
 * Passes each block of a result straight into a loader, which puts the display breaks in, until
 * takeDocument moves that loader out and leaves the sink without one.
 */
#include "textarea/DocumentSink.h"

#include "textarea/DocumentLoader.h"

namespace vellomar {

DocumentSink::DocumentSink(const scintilla::Calls &factory, std::ptrdiff_t expectedSize)
    : m_factory(factory)
    , m_document(std::make_unique<DocumentLoader>(factory, expectedSize))
{
}

DocumentSink::~DocumentSink() = default;

void DocumentSink::write(std::string_view bytes)
{
    m_document->append(bytes);
}

void DocumentSink::discard()
{
    m_document = std::make_unique<DocumentLoader>(m_factory, 0);
}

std::unique_ptr<DocumentLoader> DocumentSink::takeDocument()
{
    return std::move(m_document);
}

} // namespace vellomar
