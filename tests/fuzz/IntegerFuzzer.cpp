// The width entry's conversion against a regular expression and 64-bit arithmetic.

#include "core/base/IntegerConversion.h"
#include "core/base/Messages.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

std::optional<int> model(QString text)
{
    // The full-width forms of ASCII, as an input method types them, read as ASCII.
    for (QChar &c : text)
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(char16_t(c.unicode() - 0xFEE0));
    // Only leading spaces are allowed, and \z matches at the very end alone, where $ would also
    // let a final line break through. Group 2 holds decimal digits, group 3 hexadecimal ones after
    // $, x or 0x.
    static const QRegularExpression form(QStringLiteral("^ *([+-]?)(?:([0-9]+)|(?:\\$|0[xX]|[xX])([0-9a-fA-F]+))\\z"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const bool hex = match.capturedLength(3) > 0;
    const QString digits = hex ? match.captured(3) : match.captured(2);
    std::int64_t magnitude = 0;
    for (const QChar c : digits) {
        // Reading each digit as base 16 suits both forms, since 0 to 9 have the same value in
        // either.
        magnitude = magnitude * (hex ? 16 : 10) + QString(c).toInt(nullptr, 16);
        // Stopping past 2^31 keeps a long run of digits from overflowing 64 bits, yet lets
        // -2147483648 through; the same magnitude without the minus is refused below.
        if (magnitude > (std::int64_t(1) << 31))
            return std::nullopt;
    }
    const std::int64_t value = match.captured(1) == QLatin1String("-") ? -magnitude : magnitude;
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    std::optional<int> value;
    try {
        value = vellomar::parseInteger(text.toStdString());
    } catch (const vellomar::Error &) {
    }
    if (value != model(text))
        std::abort();
    return 0;
}
