#pragma once

#include <string>
#include <string_view>

// Windows: a name's UTF-16, as the system's wide calls take it, and back. A lone
// surrogate, which Windows names may hold, is written as its three bytes (WTF-8), so
// that every name comes back as it was.

namespace vellomar {

std::wstring wideOf(std::string_view name);
std::string nameOfWide(std::wstring_view wide);

// The form of `path` that the wide calls take at any length: its full path, with
// the \\?\ prefix where it is longer than MAX_PATH allows.
std::wstring systemPathOf(std::string_view path);

// Whether the last part of `path` is a name Windows keeps for a device (CON, NUL,
// COM1, AUX.txt and the like), which opens the device rather than a file.
bool isReservedName(std::string_view path);

} // namespace vellomar
