/*
 * Writes a result through a write-behind buffer to one of three places: a file that replaces the
 * target at commit, a temporary spool that commit copies to a stream, or the stream itself. m_fd
 * is where the blocks go and m_stream is the final stream, and they differ when a spool stands
 * between them. Bytes gather between m_pos and m_end, flush() hands them over, and commit() must
 * come last, since without it neither a replacing file nor a spool is delivered.
 */
#include "core/ResultFile.h"

#include "core/Descriptor.h"
#include "core/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstring>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vellomar {

ResultWriter::ResultWriter(const QString &path, Sync sync, Delivery delivery)
    : m_path(path)
    , m_sync(sync)
{
    if (const int fd = descriptorNamedBy(path); fd >= 0) {
        openStream(fd, delivery);
        return;
    }
    const QFileInfo info(path);
    // A path that does not exist yet goes on to the replacing file below, like a regular file.
    if (info.exists() && !info.isFile() && !info.isDir()) {
        // A device or a pipe cannot be replaced.
        m_ownStream = std::make_unique<QFile>(path);
        if (!m_ownStream->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw fileCreateError(path, m_ownStream->errorString());
        openStream(m_ownStream->handle(), delivery);
        return;
    }
    m_replacing = std::make_unique<ReplacingFile>(path);
    if (!m_replacing->open())
        throw fileCreateError(path, m_replacing->errorString());
    m_fd = m_replacing->device().handle();
    startWriting();
}

ResultWriter::~ResultWriter() = default;

std::unique_ptr<ResultWriter> ResultWriter::toStandardOutput(Delivery delivery)
{
    std::unique_ptr<ResultWriter> writer(new ResultWriter);
    writer->m_path = StandardStreamName;
    writer->openStream(STDOUT_FILENO, delivery);
    return writer;
}

void ResultWriter::openStream(int fd, Delivery delivery)
{
    m_stream = m_fd = fd;
    // /dev/null keeps nothing, so nothing of a result that fails can show there.
    struct stat info
    {
    };
    const bool keepsNothing = ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == makedev(1, 3);
    // With WhenWhole the blocks go to a spool, so the stream sees nothing until commit().
    if (delivery == Delivery::WhenWhole && !keepsNothing) {
        auto spool = std::make_unique<QTemporaryFile>();
        if (!spool->open())
            throw temporaryFolderError(QStringLiteral("the result"), spool->errorString());
        m_fd = spool->handle();
        m_spool = std::move(spool);
    }
    startWriting();
}

void ResultWriter::startWriting()
{
    // Needs m_fd to be final: the write-behind is bound to that descriptor.
    m_behind = std::make_unique<WriteBehind>(m_fd, BufferSize, m_replacing != nullptr);
    m_pos = m_behind->buffer();
    m_end = m_pos + BufferSize;
}

void ResultWriter::writeLarge(const char *utf8, qsizetype size)
{
    while (size > 0) {
        // Flushes only when more bytes wait, so a buffer filled exactly stays until the next write
        // or drain.
        if (m_pos == m_end)
            flush();
        const qsizetype n = qMin(size, m_end - m_pos);
        std::memcpy(m_pos, utf8, size_t(n));
        m_pos += n;
        utf8 += n;
        size -= n;
    }
}

void ResultWriter::flush()
{
    if (const int error = m_behind->handOver(m_pos - m_behind->buffer()))
        fail(error);
    // The positions must be taken afresh after each hand-over, as the block just handed over is no
    // longer free to fill.
    m_pos = m_behind->buffer();
    m_end = m_pos + BufferSize;
}

void ResultWriter::drain()
{
    flush();
    if (const int error = m_behind->drain())
        fail(error);
}

void ResultWriter::discard()
{
    Q_ASSERT(m_fd != m_stream);
    // Pending blocks must be out before the file is cut, or they could land in it afterwards. The
    // offset goes back to 0 as well, because ftruncate() does not move it and later writes would
    // leave a gap of zero bytes.
    drain();
    m_behind->restart();
    if (::lseek(m_fd, 0, SEEK_SET) != 0 || ::ftruncate(m_fd, 0) != 0)
        fail(errno);
}

void ResultWriter::commit()
{
    drain();
    if (m_replacing) {
        if (!m_replacing->commit(m_sync))
            throw fileCreateError(m_path, m_replacing->errorString());
        return;
    }
    if (!m_spool)
        return;
    if (::lseek(m_fd, 0, SEEK_SET) != 0)
        fail(errno);
    // After drain() nothing is pending, so the write buffer can serve for the copy.
    char *buffer = m_behind->buffer();
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, BufferSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(errno);
        if (n == 0)
            break;
        if (const int error = writeAll(m_stream, buffer, n))
            throw fileCreateError(m_path, qt_error_string(error));
    }
}

// A failure of the file written: the new file, the spool or the stream.
void ResultWriter::fail(int error) const
{
    if (m_spool)
        throw temporaryFolderError(QStringLiteral("the result"), qt_error_string(error));
    throw fileCreateError(m_path, qt_error_string(error));
}

void writeResultFile(const QString &path, QByteArrayView bytes, Progress *progress)
{
    if (progress)
        progress->startStage(bytes.size());
    ResultWriter writer(path);
    constexpr qsizetype SliceSize = 4 << 20;
    // 9 MiB goes out as 4, 4 and 1, and qMin() keeps the last report at 9 rather than 12.
    for (qsizetype at = 0; at < bytes.size(); at += SliceSize) {
        writer.write(bytes.data() + at, qMin(SliceSize, bytes.size() - at));
        reportProgress(progress, qMin(at + SliceSize, bytes.size()));
    }
    if (progress)
        progress->checkCancelled();
    writer.commit();
}

} // namespace vellomar
