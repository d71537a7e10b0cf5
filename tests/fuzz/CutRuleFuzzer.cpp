// The counts other than the default, the punctuation rule and the paragraph modes:
// the first byte picks the width, the second the rule, the rest is a source file. Read in tiny chunks
// as it streams and cut in memory as a whole, a source must give the same bytes;
// and counting UTF-16 units or code points without the punctuation rule, the
// measured cutter must cut as the block cutter does.

#include "core/base/Messages.h"
#include "core/cut/BlockCutter.h"
#include "core/cut/CutPipeline.h"
#include "core/cut/MeasuredCutter.h"
#include "core/decode/SourceDecoder.h"
#include "support/Door.h"
#include "support/MemoryOutput.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

using namespace vellomar;
using namespace vellomar::test;

namespace {

struct StreamJob
{
    int width;
    const CutRule &rule;
    MemoryOutput &out;
    CutPipeline<MemoryOutput> make(TextEncoding) { return {width, out, rule}; }
    void restart() { out.discard(); }
};

template <typename Cutter>
std::optional<std::string> cut(Cutter &&cutter, const QByteArray &text)
{
    MemoryOutput out;
    try {
        cutter.feed(text.constData(), text.constData() + text.size(), out);
        if (!cutter.finish(out))
            return std::string();
    } catch (const Error &) {
        return std::nullopt;
    }
    return out.bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int width = static_cast<std::int8_t>(data[0]) % 20; // from -19 to 19
    constexpr int Indents[] = {KeepIndent, 0, 2, MaxIndent};
    const CutRule rule{.count = static_cast<CountBy>(data[1] & 3),
                       .ambiguousWide = (data[1] & 4) != 0 && (data[1] & 3) == 3,
                       .punctuation = (data[1] & 8) != 0,
                       .paragraphs = static_cast<ParagraphMode>((data[1] >> 4) & 3),
                       .indent = Indents[data[1] >> 6]};
    const QByteArray source(reinterpret_cast<const char *>(data + 2), static_cast<qsizetype>(size - 2));

    QBuffer in;
    in.setData(source);
    in.open(QIODevice::ReadOnly);
    LoadedBytes text;
    try {
        text = readSourceText(in, QStringLiteral("fuzz"));
    } catch (const Error &) {
        return 0;
    }
    std::optional<std::string> whole;
    try {
        whole = cutUtf8Text(text.utf8, width, nullptr, rule).utf8.toStdString();
    } catch (const Error &) {
    }

    in.seek(0);
    DeviceSource device(in, QStringLiteral("fuzz"));
    MemoryOutput out;
    StreamJob job{width, rule, out};
    std::optional<std::string> streamed;
    try {
        decodeSource(device, job, nullptr);
        streamed = out.bytes;
    } catch (const Error &) {
    }
    if (streamed != whole)
        std::abort();

    for (const CountBy count : {CountBy::Units, CountBy::Chars})
        if (cut(MeasuredCutter(width, CutRule{count}), text.utf8) != cut(BlockCutter(width, count), text.utf8))
            std::abort();
    return 0;
}
