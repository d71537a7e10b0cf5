#pragma once

#include <string_view>

namespace vellomar {

// Converts text, in UTF-8, to a signed 32-bit integer: optional leading spaces, an optional sign,
// then decimal digits, or hexadecimal digits after "$", "x" or "0x" (either case).
// Anything else, an empty text or a value outside the 32-bit range throws
// "'<text>' is not a valid integer value".
int parseInteger(std::string_view text);

} // namespace vellomar
