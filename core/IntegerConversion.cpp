/*
 * Reads an int from text in a strict order: leading spaces, a sign, a base prefix, then digits up
 * to the very end, so a trailing space fails like any other stray character. digitValue() judges
 * one character for the chosen base, and parseInteger() gathers the magnitude in 64 bits and
 * applies the sign last.
 */
#include "core/IntegerConversion.h"

#include "core/base/Messages.h"

#include <cstdint>
#include <limits>

namespace vellomar {

namespace {

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    // In base 10 the letter 'a' has the value 10 and is turned away here.
    return value < base ? value : -1;
}

} // namespace

int parseInteger(QStringView text)
{
    const auto fail = [text]() -> Error { return Error(messages::notAnInteger(text)); };

    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;

    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }

    int base = 10;
    // The prefix follows the sign, so "-$10" gives -16.
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }

    if (i == n)
        throw fail();

    // The magnitude may reach 2^31 for the most negative value.
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<int>::max()) + 1;
    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            throw fail();
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is.
        if (magnitude > limit)
            throw fail();
    }

    const std::int64_t value = negative ? -magnitude : magnitude;
    // 2147483648 passes the loop's limit but fits only with a minus sign.
    if (value > std::numeric_limits<int>::max())
        throw fail();
    return static_cast<int>(value);
}

} // namespace vellomar
