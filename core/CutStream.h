#pragma once

#include "core/CutPipeline.h"
#include "core/EncodedOutput.h"
#include "core/base/Progress.h"
#include "core/decode/Encoding.h"

#include <QString>

class QIODevice;

namespace vellomar {

class ResultWriter;

// Cuts a source file's bytes into a result, in bounded memory whatever the
// input's size. With ReadAs::Auto `source` must be seekable: an unmarked source is
// read as UTF-8 until its faults prove otherwise, and then read again from the
// start as GB18030; with an encoding given, it is read once, as it streams.
// `sourcePath` names the source in messages. With a `progress`, reports the bytes
// of the source read and stops with Cancelled when asked to. `form` sets the
// result's encoding and line ends.
CutSummary cutStream(QIODevice &source, const QString &sourcePath, int width, ResultWriter &out,
                     Progress *progress = nullptr, ReadAs readAs = ReadAs::Auto, const CutRule &rule = {},
                     const ResultForm &form = {});

} // namespace vellomar
