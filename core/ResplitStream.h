#pragma once

#include "core/Progress.h"
#include "core/ResplitPipeline.h"
#include "core/SourceText.h"

#include <QString>

#include <memory>

class QFile;
class QIODevice;

namespace vellomar {

class ResultWriter;

// Re-divides a source file's bytes into a result, in bounded memory whatever the
// input's size. With ReadAs::Auto `source` must be seekable: an unmarked source is
// read as UTF-8 until its faults prove otherwise, and then read again from the
// start as GB18030; with an encoding given, it is read once, as it streams.
// `sourcePath` names the source in messages. With a `progress`, reports the bytes
// of the source read and stops with Cancelled when asked to.
ResplitSummary resplitStream(QIODevice &source, const QString &sourcePath, int width, ResultWriter &out,
                             Progress *progress = nullptr, ReadAs readAs = ReadAs::Auto, const CutRule &rule = {});

// `source` itself when it can be read twice; otherwise (standard input, a pipe) a
// copy of it in a temporary file, read from the start.
std::unique_ptr<QIODevice> makeSeekable(std::unique_ptr<QFile> source, const QString &path);

} // namespace vellomar
