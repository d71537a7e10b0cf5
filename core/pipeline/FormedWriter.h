#pragma once

#include "core/base/Buffers.h"
#include "core/cut/CutOutput.h"
#include "core/pipeline/ResultForm.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>

namespace vellomar {

// Converts the cutters' output, UTF-8 with CR LF, to another form. Holds the bytes of a
// character cut off at the end of [p, end) in `carry`, which `carried` counts;
// returns the end of what was written at `out`, which has room for 2 bytes per input
// byte and 8 more.
char *encodeCutText(const char *p, const char *end, ResultEncoding encoding, LineEnd lineEnd, char *carry, int &carried,
                    char *out);

// A CutOutput that hands what the cutters write on to `out`, another CutOutput, in a
// result form other than the default. A blank text gives an empty result, mark and all.
template <CutOutput Out>
class EncodedOutput
{
public:
    EncodedOutput(Out &out, ResultEncoding encoding, LineEnd lineEnd)
        : m_out(out)
        , m_encoding(encoding)
        , m_lineEnd(lineEnd)
    {
    }

    char *reserve(std::ptrdiff_t size)
    {
        if (size > m_room) {
            m_room = std::max<std::ptrdiff_t>(size, CutterMaxReserve);
            m_buffer = makeForOverwrite<char[]>(size_t(m_room));
        }
        return m_buffer.get();
    }
    void advance(char *end)
    {
        const std::ptrdiff_t size = end - m_buffer.get();
        if (size == 0)
            return;
        const std::string_view mark = m_marked ? std::string_view() : markOf(m_encoding);
        m_marked = true;
        char *o = m_out.reserve(std::ptrdiff_t(mark.size()) + 2 * size + 8);
        if (!mark.empty())
            std::memcpy(o, mark.data(), size_t(mark.size()));
        o = encodeCutText(m_buffer.get(), end, m_encoding, m_lineEnd, m_carry, m_carried,
                          o + std::ptrdiff_t(mark.size()));
        m_out.advance(o);
    }
    void textIsNotBlank() { m_out.textIsNotBlank(); }
    void discard()
    {
        m_out.discard();
        m_marked = false;
        m_carried = 0;
    }

private:
    Out &m_out;
    ResultEncoding m_encoding;
    LineEnd m_lineEnd;
    std::unique_ptr<char[]> m_buffer;
    std::ptrdiff_t m_room = 0;
    bool m_marked = false;
    char m_carry[4];
    int m_carried = 0;
};

// A writer in a result's form: the writer itself in the default form, with the
// encoder in front of it otherwise. The one place where a result's form is put on
// a writer, for every front end. A CutOutput, and write() for text cut elsewhere.
template <CutOutput Writer>
class FormedWriter
{
public:
    FormedWriter(Writer &writer, ResultEncoding encoding, LineEnd lineEnd)
        : m_writer(writer)
    {
        if (encoding != ResultEncoding::Utf8 || lineEnd != LineEnd::CrLf)
            m_encoded.emplace(writer, encoding, lineEnd);
    }
    // For a source read as `source`.
    FormedWriter(Writer &writer, const ResultForm &form, TextEncoding source)
        : FormedWriter(writer, form.encodingFor(source), form.lineEnd)
    {
    }

    char *reserve(std::ptrdiff_t size) { return m_encoded ? m_encoded->reserve(size) : m_writer.reserve(size); }
    void advance(char *end) { m_encoded ? m_encoded->advance(end) : m_writer.advance(end); }
    void textIsNotBlank() { m_writer.textIsNotBlank(); }
    void discard() { m_encoded ? m_encoded->discard() : m_writer.discard(); }

    // Cut text, UTF-8 with CR LF, of any size.
    void write(const char *p, std::ptrdiff_t size)
    {
        if constexpr (requires { m_writer.write(p, size); }) {
            if (!m_encoded) { // as it is, by the writer's own way with large writes
                m_writer.write(p, size);
                return;
            }
        }
        while (size > 0) {
            const std::ptrdiff_t slice = std::min(size, CutterMaxReserve);
            char *o = reserve(slice);
            std::memcpy(o, p, size_t(slice));
            advance(o + slice);
            p += slice;
            size -= slice;
        }
    }

private:
    Writer &m_writer;
    std::optional<EncodedOutput<Writer>> m_encoded;
};

} // namespace vellomar
