#include "core/write/ResultWriter.h"

#include "core/write/Descriptor.h"
#include "core/write/FileErrors.h"
#include "core/write/FileNames.h"
#include "core/write/Spool.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vellomar {

ResultWriter::ResultWriter(std::string path, Sync sync, Delivery delivery, Target target, unsigned newFileMode)
    : m_path(std::move(path))
    , m_sync(sync)
{
    if (target == Target::FileOrStream && openNamedStream(delivery))
        return;
    m_replacing = std::make_unique<ReplacingFile>(m_path, newFileMode);
    if (!m_replacing->open())
        throw fileCreateError(m_path, m_replacing->errorString());
    m_fd = m_replacing->handle();
}

ResultWriter::~ResultWriter()
{
    closeSpool();
    if (m_ownStream >= 0)
        closeDescriptor(m_ownStream);
}

void ResultWriter::closeSpool()
{
    if (m_spool >= 0)
        closeDescriptor(m_spool);
    m_spool = -1;
}

#ifdef _WIN32
// Windows names no streams of the process.
bool ResultWriter::openNamedStream(Delivery)
{
    return false;
}
#else
// A stream the user named as the result: one of the process's own, or a device or a
// pipe, reached by the same rule on links as a file. False when the path names none.
bool ResultWriter::openNamedStream(Delivery delivery)
{
    const int given = descriptorNamedBy(m_path);
    if (given == NotGiven)
        throw fileCreateError(m_path, systemMessage(EBADF));
    if (given >= 0) {
        openStream(given, delivery);
        return true;
    }
    std::string error;
    const std::string named = followLinks(m_path, error);
    if (named.empty())
        throw fileCreateError(m_path, error);
    // A link to one of the process's own descriptors, however spelt, is the stream it
    // names, by the rule for its literal form.
    const int linked = descriptorNamedBy(named);
    if (linked == NotGiven)
        throw fileCreateError(m_path, systemMessage(EBADF));
    if (linked >= 0) {
        openStream(linked, delivery);
        return true;
    }
    struct stat info
    {
    };
    const char *name = named.c_str();
    if (::stat(name, &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return false;
    // Opened without blocking: a pipe that nobody reads would hold the program
    // forever. A reader started beside the program has two seconds to come.
    int fd = -1;
    for (int waited = 0; fd < 0; waited += 50) {
        fd = ::open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0)
            break;
        if (errno != ENXIO || !S_ISFIFO(info.st_mode))
            throw fileCreateError(m_path, systemMessage(errno));
        if (waited >= 2000)
            throw fileCreateError(m_path, messages::nobodyReadsThePipe());
        ::usleep(50'000);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_ownStream = fd;
    openStream(fd, delivery);
    return true;
}
#endif

std::unique_ptr<ResultWriter> ResultWriter::toStandardOutput(Delivery delivery)
{
    std::unique_ptr<ResultWriter> writer(new ResultWriter);
    writer->m_path = std::string(StandardStreamName);
    writer->openStream(1, delivery);
    return writer;
}

void ResultWriter::openStream(int fd, Delivery delivery)
{
    m_stream = m_fd = fd;
    if (delivery == Delivery::AsWritten) {
        // Until the text proves not blank, what would make an empty result waits.
        m_fd = -1;
        m_holding = true;
        return;
    }
    openSpool();
}

void ResultWriter::openSpool()
{
    m_spool = m_fd = vellomar::openSpool(messages::resultCopy());
}

void ResultWriter::textIsNotBlank()
{
    if (!m_holding)
        return;
    m_holding = false;
    if (m_spool >= 0) {
        flush();
        copySpoolToStream();
        closeSpool();
    }
    m_fd = m_stream;
}

void ResultWriter::writeToFile(const char *data, std::ptrdiff_t size)
{
    if (size == 0)
        return;
    if (m_fd < 0)
        openSpool(); // held back, and more than the buffer holds
    if (const int error = writeAll(m_fd, data, size))
        fail(error);
    m_written += size;
}

void ResultWriter::writeLarge(const char *bytes, std::ptrdiff_t size)
{
    flush();
    if (size >= BufferSize) {
        writeToFile(bytes, size);
        startWriteBack();
        return;
    }
    std::memcpy(m_pos, bytes, size_t(size));
    m_pos += size;
}

void ResultWriter::flush()
{
    writeToFile(m_buffer.get(), m_pos - m_buffer.get());
    m_pos = m_buffer.get();
    startWriteBack();
}

// What is written is handed on to the disk as it goes, so that the disk works beside
// the run rather than after it: before a sync, and before the rename, where the file
// system pushes out whatever of a replacing file is still only in memory.
void ResultWriter::startWriteBack()
{
#ifdef __linux__
    constexpr std::int64_t Step = 8 << 20;
    if (!m_replacing || m_written - m_writtenBack < Step)
        return;
    ::sync_file_range(m_fd, m_writtenBack, m_written - m_writtenBack, SYNC_FILE_RANGE_WRITE);
    m_writtenBack = m_written;
#endif
}

void ResultWriter::discard()
{
    m_pos = m_buffer.get();
    m_written = m_writtenBack = 0;
    if (m_fd < 0)
        return;               // nothing went out
    assert(m_fd != m_stream); // what reached a stream cannot be taken back
    if (const int error = rewindDescriptor(m_fd, true))
        fail(error);
}

void ResultWriter::finishWriting()
{
    if (m_holding)
        return; // a stream's result is given at commit()
    flush();
    if (m_replacing && m_sync == Sync::ToDisk) {
        if (!m_replacing->syncToDisk())
            throw fileCreateError(m_path, m_replacing->errorString());
        m_sync = Sync::LeftToSystem; // done
    }
}

void ResultWriter::commit()
{
    if (m_holding) {
        textIsNotBlank(); // what is left of it is the result
        flush();
        return;
    }
    flush();
    if (m_replacing) {
        if (!m_replacing->commit(m_sync))
            throw fileCreateError(m_path, m_replacing->errorString());
        return;
    }
    copySpoolToStream();
}

void ResultWriter::copySpoolToStream()
{
    if (m_spool < 0)
        return;
    if (const int error = rewindDescriptor(m_fd))
        fail(error);
    for (;;) {
        int readError = 0;
        const std::ptrdiff_t n = readSome(m_fd, m_buffer.get(), BufferSize, readError);
        if (n < 0)
            fail(readError);
        if (n == 0)
            break;
        if (const int error = writeAll(m_stream, m_buffer.get(), n))
            throw fileCreateError(m_path, systemMessage(error));
    }
}

// A failure of the file written: the new file, the spool or the stream.
void ResultWriter::fail(int error) const
{
    if (m_spool >= 0)
        throw temporaryFolderError(messages::resultCopy(), systemMessage(error));
    throw fileCreateError(m_path, systemMessage(error));
}

} // namespace vellomar
