#include "core/ResultFile.h"

#include "core/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstring>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace vellomar {

ResultWriter::ResultWriter(const QString &path, Sync sync)
    : m_path(path)
    , m_sync(sync)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        // A device or a pipe cannot be replaced, and what reaches it cannot be taken back.
        m_out = std::make_unique<QFile>(path);
        if (!m_out->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw fileCreateError(path, m_out->errorString());
        openSpool();
        return;
    }
    m_replacing = std::make_unique<ReplacingFile>(path);
    if (!m_replacing->open())
        throw fileCreateError(path, m_replacing->errorString());
    m_file = &m_replacing->device();
}

ResultWriter::ResultWriter(const QString &path, std::unique_ptr<QFile> out)
    : m_path(path)
    , m_out(std::move(out))
{
    openSpool();
}

ResultWriter::~ResultWriter() = default;

std::unique_ptr<ResultWriter> ResultWriter::toStandardOutput()
{
    auto out = std::make_unique<QFile>();
    if (!out->open(stdout, QIODevice::WriteOnly))
        throw fileCreateError(QStringLiteral("-"), out->errorString());
    return std::unique_ptr<ResultWriter>(new ResultWriter(QStringLiteral("-"), std::move(out)));
}

void ResultWriter::openSpool()
{
    auto spool = std::make_unique<QTemporaryFile>();
    if (!spool->open())
        throw fileCreateError(spool->fileTemplate(), spool->errorString());
    m_spool = std::move(spool);
    m_file = m_spool.get();
}

void ResultWriter::writeLarge(const char *utf8, qsizetype size)
{
    flush();
    if (size >= BufferSize) {
        if (m_file->write(utf8, size) != size)
            fail();
        m_written += size;
        startWriteBack();
        return;
    }
    std::memcpy(m_pos, utf8, size_t(size));
    m_pos += size;
}

void ResultWriter::flush()
{
    const qsizetype used = m_pos - m_buffer.data();
    if (used > 0 && m_file->write(m_buffer.data(), used) != used)
        fail();
    m_written += used;
    m_pos = m_buffer.data();
    startWriteBack();
}

// What is written is handed on to the disk as it goes, so that the disk works beside
// the run rather than after it: before a sync, and before the rename, where the file
// system pushes out whatever of a replacing file is still only in memory.
void ResultWriter::startWriteBack()
{
#ifdef Q_OS_LINUX
    constexpr qint64 Step = 8 << 20;
    if (!m_replacing || m_written - m_writtenBack < Step)
        return;
    if (const int fd = m_file->handle(); fd >= 0)
        ::sync_file_range(fd, m_writtenBack, m_written - m_writtenBack, SYNC_FILE_RANGE_WRITE);
    m_writtenBack = m_written;
#endif
}

void ResultWriter::discard()
{
    m_pos = m_buffer.data();
    m_written = m_writtenBack = 0;
    if (!m_file->seek(0) || !m_file->resize(0))
        fail();
}

void ResultWriter::commit()
{
    flush();
    if (m_replacing) {
        if (!m_replacing->commit(m_sync))
            throw fileCreateError(m_path, m_replacing->errorString());
        return;
    }
    if (!m_spool->seek(0))
        fail();
    while (!m_spool->atEnd()) {
        const qint64 n = m_spool->read(m_buffer.data(), BufferSize);
        if (n < 0 || m_out->write(m_buffer.data(), n) != n)
            throw fileCreateError(m_path, n < 0 ? m_spool->errorString() : m_out->errorString());
    }
    if (!m_out->flush())
        throw fileCreateError(m_path, m_out->errorString());
}

void ResultWriter::fail() const
{
    throw fileCreateError(m_path, m_file->errorString());
}

void writeResultFile(const QString &path, QByteArrayView bytes, Progress *progress)
{
    if (progress)
        progress->startStage(bytes.size());
    ResultWriter writer(path);
    constexpr qsizetype SliceSize = 4 << 20;
    for (qsizetype at = 0; at < bytes.size(); at += SliceSize) {
        writer.write(bytes.data() + at, qMin(SliceSize, bytes.size() - at));
        reportProgress(progress, qMin(at + SliceSize, bytes.size()));
    }
    if (progress)
        progress->checkCancelled();
    writer.commit();
}

} // namespace vellomar
