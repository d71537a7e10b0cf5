#include "core/write/FileNames.h"

#include "core/base/Utf8Bytes.h"
#include "core/decode/Gb18030.h"

#include <cstdio>
#include <vector>

// The parts of names that are the same on every system.

namespace vellomar {

namespace {

bool isUtf8(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p != end) {
        const std::size_t length = validUtf8SequenceLength(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

void appendEscaped(std::string &to, unsigned value)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", value);
    to += hex;
}

// `bytes` read as GB18030, or nothing where some of them are not GB18030.
bool readAsGb18030(std::string_view bytes, std::string &read)
{
    std::vector<char> utf8(3 * bytes.size() + 1);
    std::ptrdiff_t written = 0;
    gb18030ToUtf8(bytes.data(), bytes.data() + bytes.size(), true, utf8.data(), written);
    read.assign(utf8.data(), std::size_t(written));
    return !read.empty() && read.find("\xEF\xBF\xBD") == std::string::npos;
}

// A run of bytes that are not UTF-8, as GB18030 reads them where it does (GBK names
// are the common case), each other byte as \xHH.
std::string readableRun(std::string_view run)
{
    const auto at = [&](std::size_t i) { return i < run.size() ? static_cast<unsigned char>(run[i]) : 0u; };
    const auto between = [](unsigned b, unsigned low, unsigned high) { return b >= low && b <= high; };
    std::string readable;
    for (std::size_t i = 0; i < run.size();) {
        std::size_t length = 0;
        if (between(at(i), 0x81, 0xFE) && between(at(i + 1), 0x30, 0x39) && between(at(i + 2), 0x81, 0xFE)
            && between(at(i + 3), 0x30, 0x39))
            length = 4;
        else if (between(at(i), 0x81, 0xFE) && between(at(i + 1), 0x40, 0xFE) && at(i + 1) != 0x7F)
            length = 2;
        std::string read;
        if (length != 0 && readAsGb18030(run.substr(i, length), read)) {
            readable += read;
            i += length;
            continue;
        }
        appendEscaped(readable, at(i));
        ++i;
    }
    return readable;
}

// One part of a path: valid UTF-8 as it is, control characters escaped; the runs of
// other bytes as readableRun() reads them.
std::string readablePart(std::string_view part)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(part.data());
    const auto *p = begin;
    const auto *end = p + part.size();
    std::string readable;
    while (p != end) {
        const std::size_t length = validUtf8SequenceLength(p, end);
        if (length == 1) {
            if (*p < 0x20 || *p == 0x7F)
                appendEscaped(readable, *p);
            else
                readable += char(*p);
            ++p;
        } else if (length == 2 && p[0] == 0xC2 && p[1] < 0xA0) { // U+0080 to U+009F
            appendEscaped(readable, p[1]);
            p += 2;
        } else if (length > 0) {
            readable.append(reinterpret_cast<const char *>(p), length);
            p += length;
        } else {
            const auto *run = p;
            while (p != end && validUtf8SequenceLength(p, end) == 0)
                ++p;
            readable += readableRun({reinterpret_cast<const char *>(run), std::size_t(p - run)});
        }
    }
    return readable;
}

// Where the longest run of valid UTF-8 that ends `part` starts.
std::size_t utf8TailStart(std::string_view part)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(part.data());
    const auto *end = begin + part.size();
    std::size_t start = part.size();
    std::vector<bool> validFrom(part.size() + 1, false);
    validFrom[part.size()] = true;
    for (std::size_t i = part.size(); i-- > 0;) {
        const std::size_t length = validUtf8SequenceLength(begin + i, end);
        validFrom[i] = length > 0 && validFrom[i + length];
        if (validFrom[i])
            start = i;
        else if ((begin[i] & 0xC0) != 0x80)
            break; // a lead or a single byte that is no valid sequence: the run ends here
    }
    return start;
}

// One part of a path as a person can read it. A part that is not UTF-8 is read as
// GB18030 where it is that: as a whole, or up to a tail in UTF-8, as a result's name
// has it (a name in GBK followed by 处理后.txt).
std::string readableOf(std::string_view part)
{
    if (isUtf8(part))
        return readablePart(part);
    std::string read;
    const std::size_t tail = utf8TailStart(part);
    if (tail > 0 && tail < part.size() && readAsGb18030(part.substr(0, tail), read))
        return readablePart(read) + readablePart(part.substr(tail));
    if (readAsGb18030(part, read))
        return readablePart(read);
    return readablePart(part);
}

bool isSeparator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

} // namespace

// Each part of a path is read alone: a name in GBK sits among folders in UTF-8. A
// part that is not UTF-8 as a whole and is GB18030 as a whole is shown as GB18030,
// even where some of its bytes would make a UTF-8 letter (C4 BC of 文件).
std::string readableName(std::string_view name)
{
    std::string readable;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isSeparator(name[i]))
            continue;
        readable += readableOf(name.substr(from, i - from));
        if (i < name.size())
            readable += name[i];
        from = i + 1;
    }
    return readable;
}

std::string fileNameOf(std::string_view path)
{
    std::size_t start = path.size();
    while (start > 0 && !isSeparator(path[start - 1]))
        --start;
    return std::string(path.substr(start));
}

} // namespace vellomar
