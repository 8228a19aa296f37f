#pragma once
// The windows of the back end: our own window class, whose one window
// procedure hands every message to the window's peer, the table that finds a
// peer from its window, and what every window of that class does alike
// (painting, the mouse, the cursor, the notifications of child controls).

#include "platform/ui/win32/types.h"

namespace ui {
class TWinControl;
}

namespace ui::win32 {

class WindowTip;

// The program's module, which owns our window classes.
inline HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

// What every Win32 peer has: its window, and the messages the window gets
// (our own class) or its parent passes on (WM_COMMAND, WM_NOTIFY of a common
// control).
class Win32PeerBase {
public:
    virtual ~Win32PeerBase() = default;
    virtual HWND Window() const = 0;
    // The control whose window it is; nullptr for a window of the back end's
    // own (a message box).
    virtual TWinControl* Control() const { return nullptr; }
    // A message for the window; true when it was handled with `result`.
    virtual bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        (void)message, (void)wParam, (void)lParam, (void)result;
        return false;
    }
    // WM_COMMAND or WM_NOTIFY that the window sent its parent.
    virtual bool Notify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        (void)message, (void)wParam, (void)lParam, (void)result;
        return false;
    }
    // A key message for a control in this top-level window, before the
    // control sees it: true when the window's shortcuts took it.
    virtual bool PreviewKey(const MSG& key) {
        (void)key;
        return false;
    }
};

// The peer of a window, found from its handle; TiePeer makes it so (nullptr
// unties it).
Win32PeerBase* PeerOf(HWND window);
void TiePeer(HWND window, Win32PeerBase* peer);
// The window procedure of every window of ours: the peer's Message first.
LRESULT CALLBACK PeerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window of a windowed control (its peer's).
HWND HandleOf(const TWinControl* control);
// The window a control's peer goes in: its parent's, or for a form owned by
// another form that form's window (the owner of a top-level window).
HWND ParentHandleFor(const TWinControl& control);

// Registers our own window class, once at start-up.
void RegisterHostClass();
// Makes a window of our own class for a control that paints its graphic
// children and hands them the mouse (forms, panels, the toolbar).
HWND CreateHostWindow(TWinControl& control, HWND parent, DWORD style, DWORD exStyle);
// Makes a child window of a system class.
HWND CreateChild(const wchar_t* windowClass, HWND parent, DWORD style, DWORD exStyle = 0);

// The size of `window` whose client area is width by height, frame and the
// window's menu bar (`withMenu`) included.
SIZE WindowSizeFor(HWND window, int width, int height, bool withMenu);

// The window procedure's handling shared by every window of our own class:
// paint, mouse, cursor, size and the notifications of child controls, and the
// tooltip `tip` (if any) over the window. Forms add their own messages in
// front of it.
LRESULT HostMessage(TWinControl& control, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    WindowTip* tip);

} // namespace ui::win32
