#include "core/pipeline/Files.h"

#include "core/pipeline/Cut.h"
#include "core/write/Descriptor.h"
#include "core/write/ReplacingFile.h"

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
