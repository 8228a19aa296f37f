// The form's peer on Win32: a top-level window of our own class with the
// form's border, centring, modal loop, close box and key preview.

#include "platform/ui/forms.h"
#include "platform/ui/rules.h"
#include "platform/ui/win32/backend.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace ui::win32 {

// Runs the action of a menu command (actions.cpp); false for another command.
bool RunMenuCommand(UINT id);
// Measures or draws the picture of a menu item that the menu leaves to the
// window (actions.cpp); false for another item.
bool MenuPictureMessage(UINT message, LPARAM lParam);

namespace {

DWORD StyleFor(TFormBorderStyle border, bool minimizeBox, bool maximizeBox) {
    DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (border == bsSizeable)
        style |= WS_THICKFRAME;
    if (minimizeBox)
        style |= WS_MINIMIZEBOX;
    if (maximizeBox)
        style |= WS_MAXIMIZEBOX;
    return style;
}

// The shortcut a key message is, with the modifiers held as it came.
TShortCut ShortCutOf(WPARAM key) {
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return ShortCut(static_cast<int>(key), shift);
}

class Win32FormPeer : public Win32Peer<TFormPeer> {
public:
    Win32FormPeer(TForm& form, HWND window)
        : Win32Peer(form, window), form_(form),
          tip_(window, [&form](int x, int y) { return form.HintAt(x, y); }) {}
    ~Win32FormPeer() override {
        // The window outlives this part of the peer (the base destroys it):
        // it lets go of the icons before they go.
        SendMessageW(window_, WM_SETICON, ICON_BIG, 0);
        SendMessageW(window_, WM_SETICON, ICON_SMALL, 0);
    }

    void SetBounds(const TRect& bounds) override {
        // The window manager's part is the frame; the form states its client.
        client_ = {bounds.Width(), bounds.Height()};
        const SIZE outer = OuterSize(client_.cx, client_.cy);
        SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void SetVisible(bool visible) override {
        if (!visible) {
            ShowWindow(window_, SW_HIDE);
            return;
        }
        if (form_.CentresAsItShows())
            Centre();
        ShowWindow(window_, SW_SHOW);
        SetForegroundWindow(window_);
    }
    void SetColor(TColor color) override {
        color_ = color;
        InvalidateRect(window_, nullptr, TRUE);
    }
    void SetBorder(TFormBorderStyle style, bool minimizeBox, bool maximizeBox) override {
        SetWindowLongPtrW(window_, GWL_STYLE,
                          static_cast<LONG_PTR>(StyleFor(style, minimizeBox, maximizeBox)));
        const LONG_PTR ex = GetWindowLongPtrW(window_, GWL_EXSTYLE);
        SetWindowLongPtrW(window_, GWL_EXSTYLE,
                          style == bsSingle ? (ex | WS_EX_DLGMODALFRAME)
                                            : (ex & ~static_cast<LONG_PTR>(WS_EX_DLGMODALFRAME)));
        SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        SetBounds(Bounds(0, 0, client_.cx, client_.cy));
    }
    void SetStayOnTop(bool stayOnTop) override {
        SetWindowPos(window_, stayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    void SetIcon(std::string_view) override {
        // The program's own icon, the first of its resources.
        auto load = [](int side) {
            return static_cast<HICON>(
                LoadImageW(Instance(), L"IDI_ICON1", IMAGE_ICON, side, side, LR_DEFAULTCOLOR));
        };
        // Without LR_SHARED each icon is this form's own to destroy, once the
        // window holds the next one (or none).
        if (OwnedIcon big{load(GetSystemMetrics(SM_CXICON))}) {
            SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
            bigIcon_ = std::move(big);
        }
        if (OwnedIcon small{load(GetSystemMetrics(SM_CXSMICON))}) {
            SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
            smallIcon_ = std::move(small);
        }
    }
    void SetMinClientHeight(int height) override { minClientHeight_ = height; }

    void RunModal() override {
        if (!IsWindowVisible(window_)) {
            if (form_.CentresAsItShows())
                Centre();
            ShowWindow(window_, SW_SHOW);
        }
        SetForegroundWindow(window_);
        ended_ = false;
        const TAlive alive = form_.Alive();
        RunModalLoop(window_, [this, &alive] { return !alive || ended_; });
        if (alive && GetWindow(window_, GW_OWNER))
            SetForegroundWindow(GetWindow(window_, GW_OWNER));
    }
    void EndModal() override {
        ended_ = true;
        PostMessageW(window_, WM_NULL, 0, 0);
    }
    platform::HWND Handle() const override { return reinterpret_cast<platform::HWND>(window_); }

    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        switch (message) {
        case WM_CLOSE: {
            // The layer decides; the window is never destroyed by its close box.
            form_.CloseQuery();
            result = 0;
            return true;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                form_.Deactivated();
                // The control that had the keyboard gets it back on return.
                HWND focus = GetFocus();
                if (focus && IsChild(window_, focus))
                    focus_ = focus;
            } else {
                RestoreFocus();
            }
            result = 0;
            return true;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.y =
                std::max<LONG>(info->ptMinTrackSize.y, OuterSize(0, minClientHeight_).cy);
            result = 0;
            return true;
        }
        case WM_MEASUREITEM:
        case WM_DRAWITEM:
            if (wParam == 0 && MenuPictureMessage(message, lParam)) {
                result = TRUE;
                return true;
            }
            break;
        case WM_COMMAND:
            if (lParam == 0 && HIWORD(wParam) == 0 && RunMenuCommand(LOWORD(wParam))) {
                result = 0;
                return true;
            }
            if (lParam == 0 && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
                // Enter or Escape that no control kept: the default or the
                // cancel button.
                form_.DialogKey(LOWORD(wParam) == IDOK ? VK_RETURN : VK_ESCAPE);
                result = 0;
                return true;
            }
            break;
        default:
            break;
        }
        result = HostMessage(form_, window_, message, wParam, lParam, &tip_);
        return true;
    }

    bool PreviewKey(const MSG& msg) override {
        const UINT m = msg.message;
        const int key = static_cast<int>(msg.wParam);
        if (m == WM_KEYUP || m == WM_SYSKEYUP) {
            form_.PreviewKeyUp(key);
            return false;
        }
        if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN)
            return false;
        const bool repeat = (msg.lParam & (1 << 30)) != 0;
        return form_.PreviewKey(ShortCutOf(msg.wParam), key, repeat, false);
    }

private:
    // The form chooses which control the keyboard goes back to; the window
    // only knows which one had it, by its window or one it is in (a list's
    // in-place edit is the list's).
    void RestoreFocus() {
        TWinControl* last = nullptr;
        for (HWND w = focus_; w && w != window_ && IsWindow(w) && IsChild(window_, w);
             w = GetParent(w))
            if (Win32PeerBase* peer = PeerOf(w); peer && (last = peer->Control()))
                break;
        TWinControl* chosen = form_.ControlToFocus(last);
        if (HWND focus = chosen == last ? focus_ : HandleOf(chosen))
            ::SetFocus(focus);
    }

    SIZE OuterSize(int width, int height) const {
        return WindowSizeFor(window_, width, height, GetMenu(window_) != nullptr);
    }

    void Centre() {
        // A menu bar set after the size grows the frame: the client keeps its size.
        SetBounds(Bounds(0, 0, client_.cx, client_.cy));
        RECT area{}, outer{}, client{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        std::optional<ScreenRect> ownerFrame;
        RECT owner{};
        if (HWND ownerWindow = GetWindow(window_, GW_OWNER);
            ownerWindow && GetWindowRect(ownerWindow, &owner))
            ownerFrame = ScreenRect{owner.left, owner.top, owner.right - owner.left,
                                    owner.bottom - owner.top};
        GetWindowRect(window_, &outer);
        GetClientRect(window_, &client);
        POINT origin{0, 0};
        ClientToScreen(window_, &origin);
        const FrameMargins frame{origin.x - outer.left, origin.y - outer.top,
                                 outer.right - (origin.x + client.right),
                                 outer.bottom - (origin.y + client.bottom)};
        const ScreenPoint at = CentredFramePosition(
            form_.CentringArea(
                {area.left, area.top, area.right - area.left, area.bottom - area.top}, ownerFrame),
            client.right, client.bottom, frame);
        SetWindowPos(window_, nullptr, at.x, at.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    struct IconDeleter {
        void operator()(HICON icon) const { DestroyIcon(icon); }
    };
    using OwnedIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

    TForm& form_;
    WindowTip tip_;
    OwnedIcon bigIcon_;
    OwnedIcon smallIcon_;
    HWND focus_ = nullptr;
    SIZE client_{0, 0};
    int minClientHeight_ = 0;
    bool ended_ = false;
};

} // namespace

std::unique_ptr<TFormPeer> Win32Peers::CreateFormPeer(TForm& form) {
    HWND window = CreateHostWindow(form, ParentHandleFor(form), StyleFor(bsSizeable, true, true),
                                   WS_EX_CONTROLPARENT);
    return std::make_unique<Win32FormPeer>(form, window);
}

} // namespace ui::win32
