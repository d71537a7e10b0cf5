#pragma once

#include <cstddef>
#include <cstdint>

namespace vellomar {

// Converts `count` UTF-16 units, stored as bytes in the given order at `bytes`, to
// UTF-8 at `out`, which has room for 3 bytes a unit. A surrogate half without its
// other half becomes U+FFFD. Returns the end of what was written.
char *utf16ToUtf8(const char *bytes, std::ptrdiff_t count, bool littleEndian, char *out);

} // namespace vellomar
