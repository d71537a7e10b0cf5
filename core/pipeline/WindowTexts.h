#pragma once

#include "core/pipeline/ProgramInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

// The texts that both windows (the Qt window on Linux and the Win32 window) show in
// their own words, in UTF-8, and the rules they show them by; beside the engine's
// messages (core/base/Messages.h, core/write/FileErrors.h).

namespace vellomar::windowTexts {

// A pipe or a device chosen: a window reads regular files only.
inline std::string needsRegularFile()
{
    return "不是普通文件；管道和设备请用 vellomar-cli 处理";
}

// The status bar's panels: after Browse, after Process, and where the result went.
inline std::string recordCount(std::int64_t records)
{
    return "总记录:" + std::to_string(records);
}
inline std::string lineCount(std::int64_t lines)
{
    return "处理完成共:" + std::to_string(lines);
}
inline std::string writtenTo(std::string_view path)
{
    return "已写入 " + std::string(path);
}

// The progress dialog's label and its button.
inline std::string reading(std::string_view fileName)
{
    return "正在读取 " + std::string(fileName);
}
inline std::string processing()
{
    return "正在处理";
}
inline std::string cancel()
{
    return "取消";
}

// No browser opened a web link.
inline std::string copyTheAddress(std::string_view address)
{
    return "无法打开浏览器。请复制下面的地址，在浏览器中打开：\n\n" + std::string(address);
}

// A maker's site, over https (the update page leads to downloads, which a cleartext
// page would let anyone on the way change), told the product and its version.
inline std::string siteAddress(std::string_view host, std::string_view version)
{
    return "https://" + std::string(host) + "/?v=" + std::string(programInfo::productCode) + std::string(version);
}

// An error box's text: the message with a full stop added, unless it ends in one or
// in a character that sorts below it (a space, a closing parenthesis), or in a
// Chinese sentence's own end (no "。." or "！." or "？.").
inline std::string errorBoxText(std::string message)
{
    if (message.empty())
        return message;
    for (const std::string_view end : {"。", "！", "？", "．"}) {
        if (message.ends_with(end))
            return message;
    }
    if (static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

} // namespace vellomar::windowTexts
