#pragma once

#include "core/pipeline/ResultSink.h"

#include <QtGlobal>

#include <memory>

namespace vellomar {

class DocumentLoader;
class TextArea;

// Where Process shows the cut text: the text area's new document, filled a block at
// a time on the worker as the door cuts (cutTextToFile), so that the result is never
// held whole beside the two documents.
class DocumentSink final : public ResultSink
{
public:
    // Made on the worker; `textArea` only gives the new document.
    DocumentSink(TextArea &textArea, qsizetype expectedSize);
    ~DocumentSink() override;
    DocumentSink(const DocumentSink &) = delete;
    DocumentSink &operator=(const DocumentSink &) = delete;

    void write(std::string_view bytes) override;
    void discard() override; // a blank text gives an empty text area

    std::unique_ptr<DocumentLoader> takeDocument();

private:
    TextArea &m_textArea;
    std::unique_ptr<DocumentLoader> m_document;
};

} // namespace vellomar
