// Lines across stretch boundaries: the first byte says where to cut the rest into
// stretches; the lines and their count must not depend on it.

#include "core/cut/LineScanner.h"
#include "support/ReferenceModel.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t step = data[0] % 16 + 1;
    const char *text = reinterpret_cast<const char *>(data + 1);
    const std::size_t length = size - 1;

    vellomar::LineScanner scanner;
    QStringList lines;
    QString current;
    const auto onText = [&](const char *p, qsizetype n) { current += QString::fromLatin1(p, n); };
    const auto onBreak = [&] {
        lines.append(current);
        current.clear();
    };
    for (std::size_t at = 0; at < length; at += step)
        scanner.feed(text + at, text + std::min(length, at + step), onText, onBreak);
    if (scanner.lineOpen())
        lines.append(current);

    const QStringList expected = reference::splitLines(QString::fromLatin1(text, static_cast<qsizetype>(length)));
    if (lines != expected || scanner.recordCount() != expected.size())
        std::abort();
    return 0;
}
