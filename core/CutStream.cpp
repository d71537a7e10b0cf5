#include "core/CutStream.h"

#include "core/CutPipeline.h"
#include "core/EncodedOutput.h"
#include "core/base/Messages.h"
#include "core/decode/SourceDecoder.h"
#include "core/write/ResultWriter.h"

#include <optional>

namespace vellomar {

static_assert(CutOutput<ResultWriter>);

namespace {

// The result in the default form: the cutters write straight into the writer.
struct StreamJob
{
    int width;
    ResultWriter &out;
    const CutRule &rule;

    CutPipeline<ResultWriter> make(TextEncoding) { return {width, out, rule}; }
    void restart() { out.discard(); }
};

// In another form, which may depend on what the source is read as.
struct EncodedStreamJob
{
    int width;
    ResultWriter &out;
    const CutRule &rule;
    const ResultForm &form;
    std::optional<EncodedOutput<ResultWriter>> encoded;

    CutPipeline<EncodedOutput<ResultWriter>> make(TextEncoding source)
    {
        encoded.emplace(out, form.encodingFor(source), form.lineEnd);
        return {width, *encoded, rule};
    }
    void restart() { out.discard(); }
};

} // namespace

CutSummary cutStream(QIODevice &source, const QString &sourcePath, int width, ResultWriter &out, Progress *progress,
                     ReadAs readAs, const CutRule &rule, const ResultForm &form)
{
    if (form.isDefault()) {
        StreamJob job{width, out, rule};
        return detail::decodeSourceStream(source, sourcePath, job, progress, readAs);
    }
    EncodedStreamJob job{width, out, rule, form, {}};
    return detail::decodeSourceStream(source, sourcePath, job, progress, readAs);
}

} // namespace vellomar
