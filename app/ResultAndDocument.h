#pragma once

#include "app/NativeNames.h"
#include "core/pipeline/Cut.h"

#include <QString>

#include <memory>
#include <optional>

namespace vellomar {

class DocumentLoader;
class TextArea;

// Where Process sends the cut text: to the result file, written beside its final
// name in the result's form, and to the text area's new document in UTF-8, a buffer
// at a time, so that the result is never held whole beside the two documents. A
// result that cannot be written is still shown: the write error is kept for after.
// A CutOutput.
class ResultAndDocument
{
public:
    // Made on the worker; `textArea` only gives the new document. `readFrom` is what
    // the text was read from, for a result in the source's encoding; `sourcePath`
    // (empty for a typed text) gives a new result its permission bits.
    ResultAndDocument(const QString &resultPath, const QString &sourcePath, TextArea &textArea, qsizetype expectedSize,
                      const ResultForm &form, TextEncoding readFrom);
    ~ResultAndDocument();
    ResultAndDocument(const ResultAndDocument &) = delete;
    ResultAndDocument &operator=(const ResultAndDocument &) = delete;

    // What the cutters ask fits the buffer many times over.
    char *reserve(qsizetype size)
    {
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
    void writeFailed(const QString &message);

    TextArea &m_textArea;
    std::unique_ptr<ResultWriter> m_result;
    std::optional<FormedWriter<ResultWriter>> m_formed; // in front of m_result
    std::unique_ptr<DocumentLoader> m_document;
    std::optional<QString> m_writeError;
    static constexpr qsizetype BufferSize = 1 << 20;
    static_assert(BufferSize >= CutOutputMaxReserve);
    std::unique_ptr<char[]> m_buffer = std::make_unique_for_overwrite<char[]>(size_t(BufferSize));
    char *m_pos = m_buffer.get();
    char *const m_end = m_buffer.get() + BufferSize;
};

static_assert(CutOutput<ResultAndDocument>);

} // namespace vellomar
