// Decoding and cutting: the first byte picks the width and a slice size, the rest is a
// source file. The streaming path of vellomar-cli, the page's (the source pushed in
// slices) and the window's path (the whole text read, then cut in memory) must write
// the same bytes; the window's text must be valid UTF-8;
// and where Qt's own
// converters read the source the same way (valid UTF-8, UTF-16), both must write
// what the reference model writes.

#include "core/base/Messages.h"
#include "core/cut/CutPipeline.h"
#include "core/decode/PushedSource.h"
#include "core/decode/SourceDecoder.h"
#include "core/decode/Utf8.h"
#include "support/Door.h"
#include "support/MemoryOutput.h"
#include "support/ReferenceModel.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace vellomar;
using namespace vellomar::test;

namespace {

template <typename Out>
struct StreamJob
{
    int width;
    Out &out;
    CutPipeline<Out> make(TextEncoding) { return {width, out}; }
    void restart() { out.discard(); }
};

struct Streamed
{
    QByteArray bytes;
    CutSummary summary;
};

template <typename Out>
std::optional<Streamed> viaStream(const QByteArray &source, int width)
{
    QBuffer in;
    in.setData(source);
    in.open(QIODevice::ReadOnly);
    DeviceSource device(in, QStringLiteral("fuzz"));
    Out out;
    StreamJob<Out> job{width, out};
    try {
        const CutSummary summary = decodeSource(device, job, nullptr);
        return Streamed{QByteArray::fromStdString(out.bytes), summary};
    } catch (const Error &) {
        return std::nullopt;
    }
}

// The source pushed in slices of `slice` bytes, again from its start when asked.
std::optional<Streamed> viaPushed(const QByteArray &source, int width, std::size_t slice)
{
    MemoryOutput out;
    StreamJob<MemoryOutput> job{width, out};
    PushedSource pushed(job, ReadAs::Auto, source.size());
    try {
        for (int pass = 0; pass < 2; ++pass) {
            bool again = false;
            for (qsizetype at = 0; at < source.size() && !again; at += qsizetype(slice)) {
                const QByteArray piece = source.mid(at, qsizetype(slice));
                again = !pushed.push(piece.constData(), std::size_t(piece.size()));
            }
            if (again)
                continue;
            if (const std::optional<CutSummary> summary = pushed.end())
                return Streamed{QByteArray::fromStdString(out.bytes), *summary};
        }
    } catch (const Error &) {
        return std::nullopt;
    }
    std::abort(); // asked for the source a third time
}

std::optional<QByteArray> viaWindow(const QByteArray &source, int width)
{
    QBuffer in;
    in.setData(source);
    in.open(QIODevice::ReadOnly);
    LoadedBytes text;
    try {
        text = readSourceText(in, QStringLiteral("fuzz"));
    } catch (const Error &) {
        return std::nullopt;
    }
    bool invalid = false;
    const char *end = text.utf8.constData() + text.utf8.size();
    if (validUtf8Prefix(text.utf8.constData(), end, invalid) != end)
        std::abort(); // the text area would get text that is not UTF-8
    try {
        return cutUtf8Text(text.utf8, width).utf8;
    } catch (const Error &) {
        return std::nullopt;
    }
}

bool modelReadsItAlike(const QByteArray &source)
{
    if (source.startsWith("\xFF\xFE") || source.startsWith("\xFE\xFF"))
        return true;
    bool invalid = false;
    return validUtf8Prefix(source.constData(), source.constData() + source.size(), invalid)
        == source.constData() + source.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int width = static_cast<std::int8_t>(data[0]) % 20; // from -19 to 19
    const QByteArray source(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));

    const std::optional<Streamed> written = viaStream<MemoryOutput>(source, width);
    const std::optional<QByteArray> streamed = written ? std::optional(written->bytes) : std::nullopt;
    const std::optional<QByteArray> windowed = viaWindow(source, width);
    if (streamed != windowed)
        std::abort();
    const std::optional<Streamed> pushed = viaPushed(source, width, 1 + data[0] / 20);
    if (written.has_value() != pushed.has_value()
        || (written
            && (written->bytes != pushed->bytes || written->summary.records != pushed->summary.records
                || written->summary.pieces != pushed->summary.pieces
                || written->summary.replacedSequences != pushed->summary.replacedSequences)))
        std::abort();
    if (streamed && modelReadsItAlike(source)) {
        try {
            const QStringList lines = reference::splitLines(reference::decode(source));
            if (reference::resultBytes(reference::cut(lines, width)) != *streamed)
                std::abort();
        } catch (const std::invalid_argument &) {
            std::abort(); // the model refused a width the engine took
        }
    }
    return 0;
}
