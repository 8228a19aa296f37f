#pragma once
// The Win32 back end: the peers of the windowed controls as windows of the
// system (our own window class for forms and containers, the common controls
// for the rest), a canvas over a GDI device context and the application's
// message loop. Only this folder, the program's start-up and the Win32-only
// tests include it.

#include "common/wide_text.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

#include <windows.h>
// <windows.h> renames DrawText to its A or W form, and with it the canvas's
// method in whichever file includes it first.
#undef DrawText

#include <functional>
#include <string>
#include <string_view>

namespace ui::win32 {

// Registers the window classes, loads the common controls and installs the
// back end.
void Install();

// Texts cross the edge as UTF-16: the program's narrow encoding on Windows is
// UTF-8.
inline std::wstring Wide(std::string_view utf8) {
    return common::WideFromUtf8(utf8);
}
inline std::string Utf8(std::wstring_view wide) {
    return common::Utf8FromWide(wide);
}

COLORREF ColorRef(TColor color);
// A picture as a 32-bit DIB; the caller deletes it. Its alpha premultiplied,
// as GdiAlphaBlend and menus take it, or as it is (straight), as image lists
// of 32-bit colour take it.
enum class TAlpha { Premultiplied, Straight };
HBITMAP PictureBitmap(const TBitmap& picture, TAlpha alpha = TAlpha::Premultiplied);
// Blends a premultiplied 32-bit DIB of `size` over what `dc` holds at `to`,
// stretched to fit, with this much opacity on top of its own alpha.
void BlendBitmap(HDC dc, const RECT& to, HBITMAP bitmap, SIZE size, BYTE opacity = 255);
// The size of `window` whose client area is width by height, frame and the
// window's menu bar (`withMenu`) included.
SIZE WindowSizeFor(HWND window, int width, int height, bool withMenu);
// Whether the system's menus blend a 32-bit item picture by its alpha, as
// Windows does from Vista on. Older Windows and Wine copy an item picture's
// pixels as they are, and invert them on the highlighted item: there the menu
// leaves each picture to the window (HBMMENU_CALLBACK), which blends it over
// the item. Tests say which for the menus made after.
bool MenusBlendPictures();
void SetMenusBlendPictures(bool blend);
// A font of the layer as a GDI font, made once and kept for the program's life.
// For a control whose texts are not known beforehand: a face without Hangul
// gives way to an installed Korean one.
HFONT FontHandle(const TFont& font);
// The font for drawing `text`: the face asked for when it has every character
// of the text, so a Latin caption keeps its own face; FontHandle otherwise.
// Asked on `dc`, the one the text goes to (the screen's when null).
HFONT FontHandleFor(const TFont& font, std::wstring_view text, HDC dc = nullptr);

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

// The control values every window takes alike, for a peer interface `Base`.
template <class Base> class Win32Peer : public Base, public Win32PeerBase {
public:
    // Takes the window made for `control` and ties it to this peer.
    Win32Peer(TWinControl& control, HWND window);
    ~Win32Peer() override;
    HWND Window() const override { return window_; }
    TWinControl* Control() const override { return &control_; }

    void SetBounds(const TRect& bounds) override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void SetCaption(std::string_view utf8) override;
    void SetFont(const TFont& font) override;
    void SetColor(TColor color) override;
    void SetCursor(TCursor cursor) override;
    void SetHint(std::string_view utf8) override;
    void Invalidate(const TRect& rect) override;
    void SetFocus() override;
    bool Focused() const override;
    void SetTabOrderAfter(TControlPeer* previous) override;
    void SetTabStop(bool tabStop) override;

protected:
    TWinControl& control_;
    HWND window_;
    TColor color_ = clBtnFace;
};

// Runs what the message queue holds now, as the loop would, and returns (for
// tests, which drive the windows with posted input).
void ProcessMessages();
// Runs the message loop for the modal `window` until `done` says so or the
// program quits: the program's other windows take no input meanwhile.
void RunModalLoop(HWND window, const std::function<bool()>& done);
// The modal window that has the user now (a modal form or a message box).
HWND ActiveModalWindow();

// Makes a window of our own class for a control that paints its graphic
// children and hands them the mouse (forms, panels, the toolbar).
HWND CreateHostWindow(TWinControl& control, HWND parent, DWORD style, DWORD exStyle);
// Makes a child window of a system class.
HWND CreateChild(const wchar_t* windowClass, HWND parent, DWORD style, DWORD exStyle = 0);

// A tooltip over one window of ours. It is told the window's mouse messages
// and asks for its text (TTN_GETDISPINFO) only when it shows; where the text
// under the pointer changes, or the pointer comes back, it starts over as on
// entering a window: a pause, then the new text.
class WindowTip {
public:
    // `textAt` gives the text for a point of the window's client area; "" shows none.
    WindowTip(HWND window, std::function<std::string(int x, int y)> textAt);
    ~WindowTip();
    WindowTip(const WindowTip&) = delete;
    WindowTip& operator=(const WindowTip&) = delete;

    // A message of the window, before the window acts on it: the tooltip
    // follows the mouse, and answers its own request for the text
    // (WM_NOTIFY). True when the message was that request, with `result` the
    // window's answer; the window handles every other message as it would.
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The text may have changed without the pointer moving.
    void Refresh();

private:
    void Relay(UINT message, WPARAM wParam, LPARAM lParam);
    bool Notify(LPARAM lParam, LRESULT& result);
    // Whether the tooltip window is there, made on first use.
    bool Made();
    void Drop();
    void Raise(std::string text);

    HWND window_;
    HWND tip_; // null until a text first shows
    std::function<std::string(int, int)> textAt_;
    POINT at_{0, 0};
    UINT_PTR tool_ = 0; // 0: no tool now
    UINT_PTR nextTool_ = 1;
    std::string text_;
    std::wstring shown_; // kept while the tooltip may read it
};

// The window procedure's handling shared by every window of our own class:
// paint, mouse, cursor, size and the notifications of child controls, and the
// tooltip `tip` (if any) over the window. Forms add their own messages in
// front of it.
LRESULT HostMessage(TWinControl& control, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    WindowTip* tip);

} // namespace ui::win32
