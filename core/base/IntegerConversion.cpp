#include "core/base/IntegerConversion.h"

#include "core/base/Messages.h"

#include <cstdint>
#include <limits>
#include <string>

namespace vellomar {

namespace {

int digitValue(char u, int base)
{
    int value = -1;
    if (u >= '0' && u <= '9')
        value = u - '0';
    else if (u >= 'a' && u <= 'f')
        value = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        value = u - 'A' + 10;
    return value < base ? value : -1;
}

// The text with the full-width forms of ASCII (U+FF01 to U+FF5E, EF BC 81 to EF BD
// 9E), which a Chinese input method types, as ASCII: "１０" is 10.
std::string halfWidth(std::string_view text)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b1 = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto b2 = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if (text[i] == '\xEF'
            && ((b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF) || (b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E))) {
            ascii += char(0x21 + (b1 - 0xBC) * 0x40 + b2 - 0x81);
            i += 2;
        } else {
            ascii += text[i];
        }
    }
    return ascii;
}

// Reads `text`, in ASCII; a fault names `original`, as it was given.
int parseAscii(std::string_view text, std::string_view original)
{
    const auto fail = [original]() -> Error { return Error(messages::notAnInteger(original)); };

    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;

    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }

    int base = 10;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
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
        if (magnitude > limit)
            throw fail();
    }

    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max())
        throw fail();
    return static_cast<int>(value);
}

} // namespace

int parseInteger(std::string_view text)
{
    return parseAscii(halfWidth(text), text);
}

} // namespace vellomar
