#pragma once
// The component library's values as Win32 knows them: <windows.h> as this
// folder includes it, texts in UTF-16, colours and the mouse's point.

#include "common/wide_text.h"
#include "platform/ui/types.h"

#include <windows.h>
// <windows.h> renames DrawText to its A or W form, and with it the canvas's
// method in whichever file includes it first.
#undef DrawText

#include <string>
#include <string_view>

namespace ui::win32 {

// Texts cross the edge as UTF-16: the program's narrow encoding on Windows is
// UTF-8.
inline std::wstring Wide(std::string_view utf8) {
    return common::WideFromUtf8(utf8);
}
inline std::string Utf8(std::wstring_view wide) {
    return common::Utf8FromWide(wide);
}

COLORREF ColorRef(TColor color);

inline RECT RectOf(const TRect& rect) {
    return {rect.Left, rect.Top, rect.Right, rect.Bottom};
}

// The point of a mouse message, in the window's client coordinates: signed,
// as a captured mouse goes left of or above the window.
inline POINT MousePoint(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

} // namespace ui::win32
