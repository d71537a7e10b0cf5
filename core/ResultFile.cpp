#include "ResultFile.h"

#include "Error.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cstring>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace vellomar {

namespace {

constexpr qsizetype BufferSize = 1 << 16;

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

} // namespace

ResultWriter::ResultWriter(const QString &path)
    : m_path(path)
    , m_buffer(BufferSize)
    , m_pos(m_buffer.data())
    , m_end(m_buffer.data() + BufferSize)
{
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw fileCreateError(path, file->errorString());
    m_file = std::move(file);
}

ResultWriter::ResultWriter(StandardOutput)
    : m_path(QStringLiteral("-"))
    , m_toStandardOutput(true)
    , m_buffer(BufferSize)
    , m_pos(m_buffer.data())
    , m_end(m_buffer.data() + BufferSize)
{
    // Held back in a temporary file: the result is only known to be whole at the end.
    auto file = std::make_unique<QTemporaryFile>();
    if (!file->open())
        throw fileCreateError(file->fileTemplate(), file->errorString());
    m_file = std::move(file);
}

ResultWriter::~ResultWriter() = default;

std::unique_ptr<ResultWriter> ResultWriter::toStandardOutput()
{
    return std::unique_ptr<ResultWriter>(new ResultWriter(StandardOutput{}));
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

void ResultWriter::write(const char16_t *utf16, qsizetype size)
{
    // A UTF-16 unit needs at most 3 bytes of UTF-8; large texts go in slices that
    // fit the buffer and do not part a surrogate pair.
    constexpr qsizetype SliceUnits = BufferSize / 3 - 1;
    while (size > 0) {
        qsizetype n = std::min(size, SliceUnits);
        if (n < size && isHighSurrogate(utf16[n - 1]))
            --n;
        if (m_encoder.requiredSpace(n) > m_end - m_pos)
            flush();
        m_pos = m_encoder.appendToBuffer(m_pos, QStringView(utf16, n));
        utf16 += n;
        size -= n;
    }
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

// The file is synced to disk before it takes the target's place. Handing what is
// written to the disk as it goes lets that run beside the work instead of after it.
void ResultWriter::startWriteBack()
{
#ifdef Q_OS_LINUX
    constexpr qint64 Step = 8 << 20;
    if (m_written - m_writtenBack < Step)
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
    if (!m_toStandardOutput) {
        if (!static_cast<QSaveFile &>(*m_file).commit())
            fail();
        return;
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || !m_file->seek(0))
        fail();
    while (!m_file->atEnd()) {
        const qint64 n = m_file->read(m_buffer.data(), BufferSize);
        if (n < 0 || out.write(m_buffer.data(), n) != n)
            throw fileCreateError(m_path, n < 0 ? m_file->errorString() : out.errorString());
    }
    if (!out.flush())
        throw fileCreateError(m_path, out.errorString());
}

void ResultWriter::fail() const
{
    throw fileCreateError(m_path, m_file->errorString());
}

void WriteResultFile(const QString &path, const TextLines &lines)
{
    ResultWriter writer(path);
    for (const QString &line : lines) {
        writer.write(line);
        writer.endLine();
    }
    writer.commit();
}

} // namespace vellomar
