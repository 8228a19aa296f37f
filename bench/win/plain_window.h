#pragma once
// The window class of the floors' plain Win32 windows: the arrow cursor and
// the dialog colour, as a program without a toolkit registers its own. The
// includer brings the system's declarations first (<windows.h>, or the
// project's own windows_api.h where the program's headers come too).

namespace benchwin {

inline void RegisterPlainWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

} // namespace benchwin
