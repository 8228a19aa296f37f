#include "platform/ui/win32/backend.h"

#include "platform/ui/win32/fonts.h"
#include "platform/ui/win32/graphics.h"

#include <commctrl.h>

#include <memory>
#include <utility>

namespace ui::win32 {

namespace {

class Win32Backend final : public Win32Peers {
public:
    TSize TextExtent(const TFont& font, std::string_view utf8, int wrapWidth) override {
        return win32::TextExtent(font, utf8, wrapWidth);
    }
    TFont MessageFont() override { return win32::MessageFont(); }
    TBitmap MessageIcon(TMsgDlgIcon icon) override {
        const wchar_t* name = IDI_INFORMATION;
        switch (icon) {
        case TMsgDlgIcon::Warning:
            name = IDI_WARNING;
            break;
        case TMsgDlgIcon::Error:
            name = IDI_ERROR;
            break;
        case TMsgDlgIcon::Question:
            name = IDI_QUESTION;
            break;
        case TMsgDlgIcon::Information:
            break;
        }
        return IconPicture(LoadIconW(nullptr, name));
    }
    std::uint32_t ColorToRGB(TColor color) override {
        const COLORREF c = ColorRef(color);
        return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }

    void SetApplicationTitle(std::string_view) override {}
    // Windows knows the program by its executable.
    void SetApplicationId(std::string_view) override {}
    int RunMessageLoop() override {
        RunLoop([] { return false; });
        return exitCode_;
    }
    void Shutdown() override {}
    void QuitMessageLoop() override {
        exitCode_ = 0;
        PostQuitMessage(0);
    }
    void Post(std::function<void()> work) override { PostWork(std::move(work)); }
    void SetIdleHandler(std::function<void()> idle) override {
        win32::SetIdleHandler(std::move(idle));
    }

private:
    int exitCode_ = 0;
};

Win32Backend theBackend;

} // namespace

// --- Win32Peer ---------------------------------------------------------------

template <class Base>
Win32Peer<Base>::Win32Peer(TWinControl& control, HWND window) : control_(control), window_(window) {
    TiePeer(window_, this);
}

template <class Base> Win32Peer<Base>::~Win32Peer() {
    TiePeer(window_, nullptr);
    DestroyWindow(window_);
}

template <class Base> void Win32Peer<Base>::SetBounds(const TRect& bounds) {
    // A window already in place is left alone: a move costs the system a round
    // of messages to the window and its parent even when nothing changes (the
    // layout states every control's bounds as it builds a form).
    RECT now{};
    if (GetWindowRect(window_, &now)) {
        MapWindowPoints(HWND_DESKTOP, GetParent(window_), reinterpret_cast<POINT*>(&now), 2);
        if (now.left == bounds.Left && now.top == bounds.Top && now.right == bounds.Right &&
            now.bottom == bounds.Bottom)
            return;
    }
    SetWindowPos(window_, nullptr, bounds.Left, bounds.Top, bounds.Width(), bounds.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

template <class Base> void Win32Peer<Base>::SetVisible(bool visible) {
    ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
}

template <class Base> void Win32Peer<Base>::SetEnabled(bool enabled) {
    EnableWindow(window_, enabled);
}

template <class Base> void Win32Peer<Base>::SetCaption(std::string_view utf8) {
    SetWindowTextW(window_, Wide(utf8).c_str());
}

template <class Base> void Win32Peer<Base>::SetFont(const TFont& font) {
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(font)), TRUE);
}

template <class Base> void Win32Peer<Base>::SetColor(TColor color) {
    color_ = color;
    InvalidateRect(window_, nullptr, TRUE);
}

template <class Base> void Win32Peer<Base>::SetCursor(TCursor) {
    // Shown on WM_SETCURSOR from the control's ShownCursor.
}

template <class Base> void Win32Peer<Base>::SetHint(std::string_view) {
    // The hints shown are those of the graphic controls, which the window they
    // are on shows (WindowTip, from HintAt).
}

template <class Base> void Win32Peer<Base>::Invalidate(const TRect& rect) {
    const RECT r = RectOf(rect);
    InvalidateRect(window_, &r, FALSE);
}

template <class Base> void Win32Peer<Base>::SetFocus() {
    ::SetFocus(window_);
}

template <class Base> bool Win32Peer<Base>::Focused() const {
    return GetFocus() == window_;
}

template <class Base> void Win32Peer<Base>::SetTabOrderAfter(TControlPeer* previous) {
    // The dialog manager moves through the children in their z-order.
    auto* before = dynamic_cast<Win32PeerBase*>(previous);
    SetWindowPos(window_, before ? before->Window() : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

template <class Base> void Win32Peer<Base>::SetTabStop(bool tabStop) {
    LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    style = tabStop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrW(window_, GWL_STYLE, style);
}

template class Win32Peer<TControlPeer>;
template class Win32Peer<TFormPeer>;
template class Win32Peer<TMenuBarPeer>;
template class Win32Peer<TMemoPeer>;
template class Win32Peer<TListViewPeer>;
template class Win32Peer<TButtonPeer>;

} // namespace ui::win32

namespace ui {

// Registers the window classes, loads the common controls and installs the
// back end.
bool InstallBackend(int& /*argc*/, char** /*argv*/) {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES |
                                      ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    win32::RegisterHostClass();
    win32::CreatePostWindow();
    SetBackend(&win32::theBackend);
    return true;
}

} // namespace ui
