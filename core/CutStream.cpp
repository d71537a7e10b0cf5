#include "core/CutStream.h"

#include "core/CutPipeline.h"
#include "core/base/Messages.h"
#include "core/decode/SourceDecoder.h"
#include "core/write/ResultWriter.h"

namespace vellomar {

static_assert(CutOutput<ResultWriter>);

namespace {

struct StreamJob
{
    int width;
    ResultWriter &out;
    const CutRule &rule;

    CutPipeline<ResultWriter> make() { return {width, out, rule}; }
    void restart() { out.discard(); }
};

} // namespace

CutSummary cutStream(QIODevice &source, const QString &sourcePath, int width, ResultWriter &out, Progress *progress,
                     ReadAs readAs, const CutRule &rule)
{
    StreamJob job{width, out, rule};
    return detail::decodeSourceStream(source, sourcePath, job, progress, readAs);
}

} // namespace vellomar
