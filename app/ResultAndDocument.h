#pragma once

#include "core/EncodedOutput.h"
#include "core/cut/CutOutput.h"
#include "core/write/ResultWriter.h"

#include <QString>

#include <memory>
#include <optional>

namespace vellomar {

class DocumentLoader;
class TextArea;

// Where Process sends the cut text: to the result file, written beside its final
// name, and to the text area's new document, a buffer at a time, so that the result
// is never held whole beside the two documents. A result that cannot be written is
// still shown: the write error is kept for after. A CutOutput.
class ResultAndDocument
{
public:
    // Made on the worker; `textArea` only gives the new document. The file is written
    // in `encoding`, the document in UTF-8.
    ResultAndDocument(const QString &resultPath, TextArea &textArea, qsizetype expectedSize,
                      ResultEncoding encoding = ResultEncoding::Utf8);
    ~ResultAndDocument();
    ResultAndDocument(const ResultAndDocument &) = delete;
    ResultAndDocument &operator=(const ResultAndDocument &) = delete;

    // The cutters ask for at most 16 KiB at a time, well within the buffer.
    char *reserve(qsizetype size)
    {
        Q_ASSERT(size <= BufferSize);
        if (m_end - m_pos < size)
            flush();
        return m_pos;
    }
    void advance(char *end) { m_pos = end; }
    void textIsNotBlank() { } // nothing is held back: discard() drops what a blank text gave
    void discard();

    // Hands everything on, and the result file to the disk.
    void finish();

    // The result file, ready to replace an earlier one; none when it failed.
    std::unique_ptr<ResultWriter> takeResult() { return std::move(m_result); }
    std::unique_ptr<DocumentLoader> takeDocument();
    const std::optional<QString> &writeError() const { return m_writeError; }

private:
    void flush();
    void writeEncoded(qsizetype filled);
    void writeFailed(const QString &message);

    TextArea &m_textArea;
    std::unique_ptr<ResultWriter> m_result;
    std::optional<EncodedOutput<ResultWriter>> m_encoded; // in front of m_result, for an encoding but UTF-8
    std::unique_ptr<DocumentLoader> m_document;
    std::optional<QString> m_writeError;
    static constexpr qsizetype BufferSize = 1 << 20;
    std::unique_ptr<char[]> m_buffer = std::make_unique_for_overwrite<char[]>(size_t(BufferSize));
    char *m_pos = m_buffer.get();
    char *const m_end = m_buffer.get() + BufferSize;
};

static_assert(CutOutput<ResultAndDocument>);

} // namespace vellomar
