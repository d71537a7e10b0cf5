/*
 * Lets tests call the engine with Qt's byte arrays, devices and names. Texts in memory go in as
 * borrowed views with a job from jobOf, while devices are read through a DeviceSource. Result
 * bytes are copied into a QByteArray, and the engine's exceptions pass through to the test.
 */
#pragma once

#include "core/pipeline/Cut.h"
#include "core/pipeline/CutTemplates.h"
#include "core/pipeline/Files.h"
#include "core/write/ResultWriter.h"
#include "support/QtFiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <span>
#include <string_view>
#include <vector>

// The door in the shapes the tests hold their texts in: Qt's byte arrays and names.

namespace vellomar::test {

// Copies nothing, so the bytes must outlive the view.
inline std::string_view viewOf(QByteArrayView bytes)
{
    return {bytes.data(), size_t(bytes.size())};
}

// The width is not checked here: zero or a negative one reaches the engine as it is.
inline CutJob jobOf(int width, const CutRule &rule = {}, ReadAs readAs = ReadAs::Auto, const ResultForm &form = {})
{
    CutJob job;
    job.width = width;
    job.rule = rule;
    job.readAs = readAs;
    job.form = form;
    return job;
}

struct CutBytes
{
    QByteArray utf8; // the pieces, each followed by CR LF
    // For "abcdefghij" at width 4 this is 3, and utf8 holds 10 + 3 * 2 = 16 bytes.
    std::int64_t pieces = 0;
};

// A text held in parts, cut in memory in the default form.
inline CutBytes cutUtf8Text(std::span<const QByteArrayView> parts, int width, Progress *progress = nullptr,
                            const CutRule &rule = {})
{
    std::vector<std::string_view> views;
    for (const QByteArrayView part : parts)
        views.push_back(viewOf(part));
    const CutText cut = cutText(views, jobOf(width, rule), progress);
    return {QByteArray::fromStdString(cut.bytes), cut.pieces};
}

inline CutBytes cutUtf8Text(QByteArrayView text, int width, Progress *progress = nullptr, const CutRule &rule = {})
{
    // The span points at the parameter itself, which lives until the inner call returns.
    return cutUtf8Text(std::span(&text, 1), width, progress, rule);
}

inline std::ptrdiff_t cutSizeBound(std::span<const QByteArrayView> parts, int width)
{
    std::vector<std::string_view> views;
    for (const QByteArrayView part : parts)
        views.push_back(viewOf(part));
    // The same job that cutUtf8Text builds when it is given no rule.
    return vellomar::cutSizeBound(views, jobOf(width));
}

// A device's bytes cut into a writer, as the CLI does.
inline CutSummary cutStream(QIODevice &device, const QString &path, int width, ResultWriter &out,
                            Progress *progress = nullptr, ReadAs readAs = ReadAs::Auto, const CutRule &rule = {},
                            const ResultForm &form = {})
{
    // Starts where the device stands: one at position 3 is rewound to 3, not to 0.
    DeviceSource source(device, path);
    return cutSource(source, jobOf(width, rule, readAs, form), out, progress);
}

struct LoadedBytes
{
    QByteArray utf8;
    std::int64_t records = 0;
    std::int64_t replacedSequences = 0;
    TextEncoding encoding = TextEncoding::Utf8;
};

inline LoadedBytes bytesOf(const LoadedText &text)
{
    return {QByteArray::fromStdString(text.utf8), text.records, text.replacedSequences, text.encoding};
}

inline LoadedBytes readSourceText(const QString &path, Progress *progress = nullptr)
{
    return bytesOf(loadTextFile(native(path), progress));
}

inline LoadedBytes readSourceText(QIODevice &device, const QString &path, Progress *progress = nullptr)
{
    // Here the path only names the device in messages; nothing is opened by it.
    DeviceSource source(device, path);
    return bytesOf(loadText(source, progress));
}

} // namespace vellomar::test
