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

// A browser's file that could not be read (moved, removed, or no longer allowed).
inline std::string sourceUnreadable()
{
    return "无法读取文件";
}

inline std::string outOfMemory()
{
    return "内存不足";
}

// A build without ICU cuts by UTF-16 units and characters, without the punctuation rule.
inline std::string ruleNeedsIcu()
{
    return "这一计数方式或标点避头尾在此版本中不可用";
}

// The blanks that start a line wait, past what memory keeps, in a temporary file.
inline std::string cannotHoldBlanks(const char *reason)
{
    return std::string("Cannot keep the blanks at the start of a line in a temporary file: ") + reason;
}

} // namespace vellomar::messages
