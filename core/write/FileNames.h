#pragma once

#include <string>
#include <string_view>

// File names as the system gives them, held as bytes in a std::string. On POSIX they
// are the name's own bytes: most often UTF-8, but not always (archives made on
// Chinese Windows carry GBK names), and a name is opened by those bytes as they are.
// On Windows they are the name's UTF-16 written as UTF-8, a lone surrogate as its
// three bytes (WTF-8), turned back into UTF-16 at every call of the system: either
// way every name goes from the system and back unchanged.

namespace vellomar {

// "-" names standard input as a source and standard output as a result.
inline constexpr std::string_view StandardStreamName = "-";

// Appended to the full source path to name the result file.
inline constexpr std::string_view ResultFileSuffix = "处理后.txt";

inline std::string resultFileName(std::string_view srcFileName)
{
    return std::string(srcFileName) += ResultFileSuffix;
}

// `path` made absolute and clean ("." and ".." parts and doubled separators gone).
// Where the current folder cannot be named (it was removed, or its path is longer
// than the system takes) a relative `path` stays relative, and currentFolderError()
// says why: it is never resolved from anywhere else.
std::string absoluteName(std::string_view path);
bool isAbsoluteName(std::string_view path);
int currentFolderError(); // 0, or the system's error number

// The parts of a path: "/a/b" of "/a/b/c.txt" (absolute), and "c.txt".
std::string folderOf(std::string_view path);
std::string fileNameOf(std::string_view path);
// `folder` and `name` joined by the system's separator.
std::string joinName(std::string_view folder, std::string_view name);

// `name` as a person can read it in a message, in UTF-8: each part that is not UTF-8
// read as GB18030 where it is that, other such bytes shown as \xHH, and every control
// character (C0, DEL and C1) as \xHH too, so that a name cannot act on a terminal.
std::string readableName(std::string_view name);

// The system's reason for an error number (errno on POSIX, GetLastError() on
// Windows), in English, as every message of the programs' own is.
std::string systemMessage(int error);

// The folder that copies kept for a while are made in: TMPDIR where it is set, as
// the system's tools have it, else the system's own.
std::string temporaryFolder();

} // namespace vellomar
