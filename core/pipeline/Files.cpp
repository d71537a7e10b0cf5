#include "core/pipeline/Files.h"

#include "core/pipeline/CutTemplates.h"
#include "core/write/Descriptor.h"
#include "core/write/ReplacingFile.h"
#include "core/write/ResultWriter.h"

namespace vellomar {

// Implemented for each system (FilesPosix.cpp, FilesWindows.cpp): whether the source
// at `path` is the regular file that standard output writes to, where a result sent
// there would be read again, without end.
bool isStandardOutputFile(const std::string &path);

LoadedText loadTextFile(const std::string &path, Progress *progress)
{
    if (isStreamOrDevice(path))
        throw fileOpenError(path, messages::notRegularSource());
    const std::unique_ptr<ByteSource> source = openSource(path, true);
    return loadText(*source, progress);
}

FileJobDone cutFile(const FileJob &file, Progress *progress)
{
    const bool fromStandardInput = file.source == StandardStreamName;
    std::string target = file.result;
    if (target.empty())
        target = fromStandardInput ? std::string(StandardStreamName) : resultFileName(file.source);
    const bool toStandardOutput = target == StandardStreamName || (!file.result.empty() && namesStandardOutput(target));
    if (toStandardOutput && isStandardOutputFile(file.source))
        throw fileOpenError(file.source, messages::sourceIsTheResult());
    // Told the encoding, a source is read only once, as it streams; otherwise standard
    // input, a pipe or a device is copied first, to be read again.
    const bool readTwice = file.job.readAs == ReadAs::Auto;
    SourceFacts facts;
    const std::unique_ptr<ByteSource> source
        = openSource(file.source, readTwice, &facts, file.regularOnly && !fromStandardInput);

    // A stream waits for the whole result only where the source may have to be read
    // again. A result named after its source is a regular file; only one the user
    // named may be a stream.
    const auto delivery = readTwice ? ResultWriter::Delivery::WhenWhole : ResultWriter::Delivery::AsWritten;
    const auto kind = file.result.empty() ? ResultWriter::Target::RegularFile : ResultWriter::Target::FileOrStream;
    const std::unique_ptr<ResultWriter> writer = target == StandardStreamName
        ? ResultWriter::toStandardOutput(delivery)
        : std::make_unique<ResultWriter>(target, ResultWriter::Sync::LeftToSystem, delivery, kind, facts.permissions);
    const CutSummary summary = cutSource(*source, file.job, *writer, progress);
    writer->commit();
    return {summary, target};
}

PendingResult::PendingResult() = default;
PendingResult::PendingResult(std::unique_ptr<ResultWriter> file, std::optional<std::string> writeError)
    : m_file(std::move(file))
    , m_writeError(std::move(writeError))
{
}
PendingResult::~PendingResult() = default;
PendingResult::PendingResult(PendingResult &&) noexcept = default;
PendingResult &PendingResult::operator=(PendingResult &&) noexcept = default;

void PendingResult::commit()
{
    if (!m_file)
        return;
    try {
        m_file->commit();
    } catch (const Error &e) {
        m_writeError = e.message();
    }
    m_file.reset();
}

namespace {

// A text job's two outputs: the result file in the job's form, and the text shown.
// The file's first failure drops it (an earlier result stays as it was) and is kept.
class FileAndShown final : public ResultSink
{
public:
    FileAndShown(const TextJob &text, ResultSink &shown)
        : m_shown(shown)
    {
        try {
            m_file = std::make_unique<ResultWriter>(
                text.result, ResultWriter::Sync::ToDisk, ResultWriter::Delivery::WhenWhole,
                ResultWriter::Target::RegularFile, resultPermissionsFor(text.source));
            m_formed.emplace(*m_file, text.job.form, text.readFrom);
        } catch (const Error &e) {
            failed(e);
        }
    }

    void write(std::string_view bytes) override
    {
        if (m_formed) {
            try {
                m_formed->write(bytes.data(), std::ptrdiff_t(bytes.size()));
            } catch (const Error &e) {
                failed(e);
            }
        }
        m_shown.write(bytes);
    }
    void discard() override
    {
        if (m_formed)
            m_formed->discard();
        m_shown.discard();
    }
    std::size_t blockSize() const override { return m_shown.blockSize(); }

    // The file, whole and written to the disk.
    PendingResult finish()
    {
        if (m_file) {
            try {
                m_file->finishWriting();
            } catch (const Error &e) {
                failed(e);
            }
        }
        return {std::move(m_file), std::move(m_writeError)};
    }

private:
    void failed(const Error &e)
    {
        m_formed.reset();
        m_file.reset();
        m_writeError = e.message();
    }

    ResultSink &m_shown;
    std::unique_ptr<ResultWriter> m_file;
    std::optional<FormedWriter<ResultWriter>> m_formed; // in front of m_file
    std::optional<std::string> m_writeError;
};

} // namespace

TextJobDone cutTextToFile(const TextJob &text, ResultSink &shown, Progress *progress)
{
    FileAndShown both(text, shown);
    SinkOutput out(both);
    const CutSummary summary = cutParts(text.parts, text.job, out, progress, text.loneLf);
    out.flush();
    return {summary, both.finish()};
}

void noteStartingState()
{
    noteGivenDescriptors();
}

void removeTemporaryFiles() noexcept
{
    ReplacingFile::removeTemporaryNames();
}

int writeToStandardOutput(const char *data, std::ptrdiff_t size, bool toErrorStream)
{
    return writeAll(toErrorStream ? 2 : 1, data, size);
}

} // namespace vellomar
