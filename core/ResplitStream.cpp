#include "core/ResplitStream.h"

#include "core/Error.h"
#include "core/ResplitPipeline.h"
#include "core/ResultFile.h"
#include "core/SourceDecoder.h"

#include <QFile>
#include <QTemporaryFile>

namespace vellomar {

namespace {

struct StreamJob
{
    int width;
    ResultWriter &out;

    ResplitPipeline<ResultWriter> make() { return {width, out}; }
    void restart() { out.discard(); }
};

} // namespace

ResplitSummary resplitStream(QIODevice &source, const QString &sourcePath, int width, ResultWriter &out,
                             Progress *progress)
{
    StreamJob job{width, out};
    return detail::decodeSourceStream(source, sourcePath, job, progress);
}

std::unique_ptr<QIODevice> makeSeekable(std::unique_ptr<QFile> source, const QString &path)
{
    if (!source->isSequential())
        return source;
    auto spool = std::make_unique<QTemporaryFile>();
    if (!spool->open())
        throw fileCreateError(spool->fileTemplate(), spool->errorString());
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source->read(buffer.data(), buffer.size());
        if (n < 0)
            throw fileOpenError(path, source->errorString());
        if (n == 0)
            break;
        if (spool->write(buffer.constData(), n) != n)
            throw fileCreateError(spool->fileName(), spool->errorString());
    }
    if (!spool->seek(0))
        throw fileCreateError(spool->fileName(), spool->errorString());
    return spool;
}

} // namespace vellomar
