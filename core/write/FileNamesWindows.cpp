/*
 * Carries file names between the program's byte strings and the UTF-16 that Windows takes.
 * wideOf() and nameOfWide() are the two directions, and the path functions convert on the way in,
 * let the system resolve the path, and convert back. systemPathOf() stays in UTF-16 and adds the
 * prefix that long paths need.
 */
#include "core/write/FileNames.h"
#include "core/write/WideNames.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <vector>

namespace vellomar {

std::wstring wideOf(std::string_view name)
{
    std::wstring wide;
    wide.reserve(name.size());
    const auto *p = reinterpret_cast<const unsigned char *>(name.data());
    const auto *end = p + name.size();
    while (p < end) {
        char32_t c = *p;
        // The lead byte gives the length. A stray continuation byte, or a sequence cut off by the
        // end of the name, is taken as a single byte, so the loop always advances and never reads
        // past `end`.
        int length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (end - p < length)
            length = 1;
        if (length > 1) {
            // Keeps the lead byte's payload bits: for E6 96 87, 0x7F >> 3 leaves 6, and the two
            // rounds below make 0x196 and then 0x6587.
            c &= 0x7Fu >> length;
            for (int i = 1; i < length; ++i)
                c = (c << 6) | (p[i] & 0x3Fu);
        }
        p += length;
        if (c >= 0x10000) {
            // U+1F600 becomes 0xF600 here, which splits into D83D and DE00.
            c -= 0x10000;
            wide += wchar_t(0xD800 + (c >> 10));
            wide += wchar_t(0xDC00 + (c & 0x3FF));
        } else {
            wide += wchar_t(c);
        }
    }
    return wide;
}

std::string nameOfWide(std::wstring_view wide)
{
    std::string name;
    // Three bytes a unit is the most needed: a surrogate pair takes four bytes for its two units.
    name.reserve(wide.size() * 3);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = char16_t(wide[i]);
        // Only a high surrogate followed by a low one is joined. A lone one falls through to the
        // three-byte form, D83D as ED A0 BD, which wideOf() turns back into the same unit.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && char16_t(wide[i + 1]) >= 0xDC00
            && char16_t(wide[i + 1]) < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (char16_t(wide[++i]) - 0xDC00);
        if (c < 0x80) {
            name += char(c);
        } else if (c < 0x800) {
            name += char(0xC0 | (c >> 6));
            name += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            name += char(0xE0 | (c >> 12));
            name += char(0x80 | ((c >> 6) & 0x3F));
            name += char(0x80 | (c & 0x3F));
        } else {
            name += char(0xF0 | (c >> 18));
            name += char(0x80 | ((c >> 12) & 0x3F));
            name += char(0x80 | ((c >> 6) & 0x3F));
            name += char(0x80 | (c & 0x3F));
        }
    }
    return name;
}

namespace {

std::wstring fullPathOf(const std::wstring &wide)
{
    std::vector<wchar_t> full(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetFullPathNameW(wide.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (length == 0)
            return wide;
        // On success the length leaves out the closing null; when the buffer is too small it is
        // the size needed, null included. So only a length below the buffer's size is a result.
        if (length < full.size())
            return std::wstring(full.data(), length);
        full.resize(length + 1);
    }
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

std::wstring systemPathOf(std::string_view path)
{
    std::wstring full = fullPathOf(wideOf(path));
    // MAX_PATH - 12 is 248, the system's limit for creating a folder, which is lower than the one
    // for files.
    if (full.size() < MAX_PATH - 12 || full.starts_with(L"\\\\?\\"))
        return full;
    // A share takes another prefix: \\server\share becomes \\?\UNC\server\share. Either prefix
    // stops the system from resolving "." and "..", so the path is made full first.
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool isReservedName(std::string_view path)
{
    std::string name = fileNameOf(path);
    // Devices are matched without extension, trailing spaces or colons, and in any case: "nul
    // .txt" becomes "nul " and then "NUL".
    name = name.substr(0, name.find('.'));
    while (!name.empty() && (name.back() == ' ' || name.back() == ':'))
        name.pop_back();
    for (char &c : name)
        c = char(std::towupper(static_cast<unsigned char>(c)));
    static constexpr std::string_view Devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::find(std::begin(Devices), std::end(Devices), name) != std::end(Devices))
        return true;
    return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) && name[3] >= '0' && name[3] <= '9';
}

bool isAbsoluteName(std::string_view path)
{
    // "C:x" and "\x" do not count, as they still depend on the current folder or drive.
    return (path.size() >= 3 && path[1] == ':' && isSeparator(path[2]))
        || (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]));
}

std::string absoluteName(std::string_view path)
{
    if (path.empty())
        return {};
    return nameOfWide(fullPathOf(wideOf(path)));
}

int currentFolderError()
{
    // With no buffer the call returns the size it needs, so 0 can only be a failure.
    return ::GetCurrentDirectoryW(0, nullptr) == 0 ? int(::GetLastError()) : 0;
}

std::string folderOf(std::string_view path)
{
    const std::string absolute = absoluteName(path);
    std::size_t end = absolute.size();
    while (end > 0 && !isSeparator(absolute[end - 1]))
        --end;
    // "C:\" keeps its separator; a folder below it does not.
    if (end > 1 && !(end == 3 && absolute[1] == ':'))
        --end;
    return absolute.substr(0, end);
}

std::string joinName(std::string_view folder, std::string_view name)
{
    std::string joined(folder);
    if (joined.empty() || !isSeparator(joined.back()))
        joined += '\\';
    return joined += name;
}

std::string systemMessage(int error)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        DWORD(error), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    // Also the way out where the system has no English text for the number.
    if (length == 0)
        return "Error " + std::to_string(error);
    std::wstring message(text, length);
    ::LocalFree(text);
    // The system ends its messages with a full stop and a line break; the reason is returned
    // without them.
    while (!message.empty()
           && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.' || message.back() == L' '))
        message.pop_back();
    return nameOfWide(message);
}

std::string temporaryFolder()
{
    wchar_t folder[MAX_PATH + 2];
    const DWORD length = ::GetTempPathW(MAX_PATH + 2, folder);
    std::string name = length == 0 ? std::string(".") : nameOfWide(std::wstring_view(folder, length));
    // GetTempPathW() ends the path with a separator; the limit of 3 keeps that of a root such as
    // "C:\".
    while (name.size() > 3 && isSeparator(name.back()))
        name.pop_back();
    return name;
}

} // namespace vellomar
