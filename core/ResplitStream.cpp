/*
 * Connects a source device to a result writer: the decoder pulls bytes from the source and feeds a
 * pipeline that cuts them into the writer. The caller still has to commit the writer. A source
 * that cannot seek is first copied whole to a temporary file, because the decoder may read it
 * twice.
 */
#include "core/ResplitStream.h"

#include "core/Descriptor.h"
#include "core/Error.h"
#include "core/ResplitPipeline.h"
#include "core/ResultFile.h"
#include "core/SourceDecoder.h"

#include <QFile>
#include <QTemporaryFile>

namespace vellomar {

namespace {

// Each pipeline from make() writes to the same writer, so restart() must empty it before a second
// pipeline starts.
struct StreamJob
{
    int width;
    ResultWriter &out;
    const CutRule &rule;

    ResplitPipeline<ResultWriter> make() { return {width, out, rule}; }
    void restart() { out.discard(); }
};

} // namespace

ResplitSummary resplitStream(QIODevice &source, const QString &sourcePath, int width, ResultWriter &out,
                             Progress *progress, ReadAs readAs, const CutRule &rule)
{
    StreamJob job{width, out, rule};
    return detail::decodeSourceStream(source, sourcePath, job, progress, readAs);
}

std::unique_ptr<QIODevice> makeSeekable(std::unique_ptr<QFile> source, const QString &path)
{
    if (!source->isSequential())
        return source;
    const QString copied = path == StandardStreamName ? QStringLiteral("standard input") : u'"' + path + u'"';
    auto spool = std::make_unique<QTemporaryFile>();
    if (!spool->open())
        throw temporaryFolderError(copied, spool->errorString());
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source->read(buffer.data(), buffer.size());
        if (n < 0)
            throw fileOpenError(path, source->errorString());
        if (n == 0)
            break;
        if (const int error = writeAll(spool->handle(), buffer.constData(), n))
            throw temporaryFolderError(copied, qt_error_string(error));
    }
    // The copying left the file's offset at its end; the reader needs it at the start.
    if (!spool->seek(0))
        throw temporaryFolderError(copied, spool->errorString());
    return spool;
}

} // namespace vellomar
