#pragma once

#include "core/base/Error.h"

#include <string>
#include <string_view>

// Every message of the engine's own, in one place, in the system's own words and in
// UTF-8; a program's own messages stay with it, and those that name a file are made
// where files are opened and written.

namespace vellomar::messages {

// A width below 1, given once the text proves not blank.
inline std::string widthBelowOne()
{
    return "分行字符数必须大于0";
}

// A source marked as UTF-8 that is not.
inline std::string notMappable()
{
    return "No mapping for the Unicode character exists in the target multi-byte code page";
}

inline std::string notAnInteger(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid integer value";
}

inline std::string graphemeRulesFailed(const char *reason)
{
    return std::string("Cannot find grapheme clusters: ") + reason;
}

// The blanks that start a line wait, past what memory keeps, in a temporary file.
inline std::string cannotHoldBlanks(const char *reason)
{
    return std::string("Cannot keep the blanks at the start of a line in a temporary file: ") + reason;
}

} // namespace vellomar::messages
