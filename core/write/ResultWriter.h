#pragma once

#include "core/base/Buffers.h"
#include "core/write/FileNames.h"
#include "core/write/ReplacingFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vellomar {

// Writes a result's bytes, in whatever form the result takes. A regular file is
// replaced in one step on commit() (see ReplacingFile), so a failed run leaves an
// earlier result as it was. A stream (standard output, one of the process's own
// streams named as /dev/stdout or /dev/fd/N, a device, a pipe) is written in place,
// where the user named it as the result: by default it gets the result only once it
// is whole, on commit(), since what reached it cannot be taken back. Failures throw
// "Cannot create file" with the target path, or name standard output.
class ResultWriter
{
public:
    using Sync = ReplacingFile::Sync;
    // How a stream gets the result: kept in a temporary file until commit(), or as
    // it is written, in bounded memory and with no copy. Only the first can discard().
    enum class Delivery { WhenWhole, AsWritten };
    // What may stand at the path: a regular file or none, as for a result named after
    // its source, where anything else is refused and left alone; or a stream too, as
    // for a result the user named.
    enum class Target { RegularFile, FileOrStream };

    // A new result file gets `newFileMode` less the umask (see ReplacingFile).
    explicit ResultWriter(std::string path, Sync sync = Sync::ToDisk, Delivery delivery = Delivery::WhenWhole,
                          Target target = Target::RegularFile, unsigned newFileMode = 0666);
    ~ResultWriter();
    ResultWriter(const ResultWriter &) = delete;
    ResultWriter &operator=(const ResultWriter &) = delete;

    // A writer whose result goes to standard output.
    static std::unique_ptr<ResultWriter> toStandardOutput(Delivery delivery = Delivery::WhenWhole);

    void write(const char *bytes, std::ptrdiff_t size)
    {
        if (size <= m_end - m_pos) {
            std::memcpy(m_pos, bytes, size_t(size));
            m_pos += size;
        } else {
            writeLarge(bytes, size);
        }
    }
    // Room for `size` bytes (what a CutOutput may ask: see CutOutput.h) at the
    // returned pointer, to be written directly and then handed over with advance().
    char *reserve(std::ptrdiff_t size)
    {
        if (m_end - m_pos < size)
            flush();
        return m_pos;
    }
    void advance(char *end) { m_pos = end; }

    // Drops everything written so far.
    void discard();
    // Hands everything written to the file, and to the disk when the writer syncs, so
    // that commit() has only the replacement left to do.
    void finishWriting();
    void commit();

    // Told by the cutter when the text proves not blank: a stream written as the
    // result goes holds back what comes before, since a blank text makes an empty
    // result (more than the buffer holds waits in a temporary file).
    void textIsNotBlank();

private:
    ResultWriter() = default;

    bool openNamedStream(Delivery delivery);
    void openStream(int fd, Delivery delivery);
    void openSpool();
    void copySpoolToStream();
    void writeLarge(const char *bytes, std::ptrdiff_t size);
    void writeToFile(const char *data, std::ptrdiff_t size);
    void flush();
    void startWriteBack();
    [[noreturn]] void fail(int error) const;

    void closeSpool();

    std::string m_path; // as given; "-" is standard output
    Sync m_sync = Sync::LeftToSystem;
    std::unique_ptr<ReplacingFile> m_replacing;
    int m_ownStream = -1;   // a device or a pipe opened by its name
    int m_spool = -1;       // where a result waits until it is whole
    int m_stream = -1;      // where a stream's result goes
    int m_fd = -1;          // what is written: the new file, the spool or the stream
    bool m_holding = false; // a stream's result held back while the text is blank
    // Larger writes measured faster into a new file than 64 KiB; the buffer is left
    // unwritten when made, as zeroing its pages costs a short run's time.
    static constexpr std::ptrdiff_t BufferSize = 1 << 18;
    std::unique_ptr<char[]> m_buffer = makeForOverwrite<char[]>(BufferSize);
    char *m_pos = m_buffer.get();              // where the next byte goes in m_buffer
    char *m_end = m_buffer.get() + BufferSize; // the end of m_buffer
    std::int64_t m_written = 0;                // bytes handed to the file
    std::int64_t m_writtenBack = 0;            // of those, bytes handed on to the disk
};

} // namespace vellomar
