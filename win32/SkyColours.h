#pragma once

#include <windows.h>

// The Linux window's Sky look (app/styles/Sky.qss), where Win32 lets a colour be set
// simply: the window's and the boxes' background, the entries', the status bar's and
// the text area's. The buttons, tabs and lists keep the system's theme.

namespace vellomar::win32::sky {

inline constexpr COLORREF Background = RGB(0xea, 0xf4, 0xfc);
inline constexpr COLORREF StatusBar = RGB(0xd8, 0xeb, 0xfa);
inline constexpr COLORREF Text = RGB(0x0d, 0x22, 0x36);
inline constexpr COLORREF Entry = RGB(0xff, 0xff, 0xff);
inline constexpr COLORREF Selection = RGB(0x5a, 0xa5, 0xe0);
inline constexpr COLORREF SelectedText = RGB(0xff, 0xff, 0xff);

// The brushes, made once for the program's life.
inline HBRUSH backgroundBrush()
{
    static const HBRUSH brush = ::CreateSolidBrush(Background);
    return brush;
}
inline HBRUSH entryBrush()
{
    static const HBRUSH brush = ::CreateSolidBrush(Entry);
    return brush;
}

} // namespace vellomar::win32::sky
