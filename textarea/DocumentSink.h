#pragma once

#include "core/pipeline/ResultSink.h"
#include "textarea/ScintillaCalls.h"

#include <cstddef>
#include <memory>

namespace vellomar {

class DocumentLoader;

// Where Process shows the cut text: a new document for the text area, filled a block
// at a time on the worker as the door cuts (cutTextToFile), so that the result is
// never held whole beside the two documents.
class DocumentSink final : public ResultSink
{
public:
    // Made on the worker; `factory` makes the document (DocumentLoader).
    DocumentSink(const scintilla::Calls &factory, std::ptrdiff_t expectedSize);
    ~DocumentSink() override;
    DocumentSink(const DocumentSink &) = delete;
    DocumentSink &operator=(const DocumentSink &) = delete;

    void write(std::string_view bytes) override;
    void discard() override; // a blank text gives an empty text area

    std::unique_ptr<DocumentLoader> takeDocument();

private:
    const scintilla::Calls &m_factory;
    std::unique_ptr<DocumentLoader> m_document;
};

} // namespace vellomar
