#include "platform/ui/win32/window.h"

#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/win32/accessible.h"
#include "platform/ui/win32/backend.h"
#include "platform/ui/win32/graphics.h"
#include "platform/ui/win32/tooltip.h"

#include <type_traits>
#include <unordered_map>

namespace ui::win32 {

namespace {

const wchar_t kHostClass[] = L"DrovikWindow";

TShiftState ShiftOf(WPARAM wParam) {
    TShiftState shift = 0;
    if (wParam & MK_SHIFT)
        shift |= ssShift;
    if (wParam & MK_CONTROL)
        shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    if (wParam & MK_LBUTTON)
        shift |= ssLeft;
    if (wParam & MK_RBUTTON)
        shift |= ssRight;
    if (wParam & MK_MBUTTON)
        shift |= ssMiddle;
    return shift;
}

HCURSOR CursorHandle(TCursor cursor) {
    switch (cursor) {
    case crHandPoint:
        return LoadCursorW(nullptr, IDC_HAND);
    case crVSplit:
        return LoadCursorW(nullptr, IDC_SIZENS);
    default:
        return LoadCursorW(nullptr, IDC_ARROW);
    }
}

// Kept in the program, not as a window property: every message to one of our
// windows looks its peer up, and a property is a round trip to the window
// system each time (under Wine, a request to its server). Nor in the window's
// user data: the lookup is also asked of windows of other programs (the
// foreground window, every top-level window while a modal one runs), whose
// user data is theirs.
std::unordered_map<HWND, Win32PeerBase*>& Peers() {
    static std::unordered_map<HWND, Win32PeerBase*> peers;
    return peers;
}

// A control without a parent window is a window of its own on the desktop.
DWORD Standalone(HWND parent, DWORD style) {
    return parent ? style : ((style & ~static_cast<DWORD>(WS_CHILD)) | WS_POPUP);
}

} // namespace

// --- The handle-to-peer table ------------------------------------------------

Win32PeerBase* PeerOf(HWND window) {
    const auto& peers = Peers();
    const auto found = peers.find(window);
    return found == peers.end() ? nullptr : found->second;
}

void TiePeer(HWND window, Win32PeerBase* peer) {
    if (peer)
        Peers()[window] = peer;
    else
        Peers().erase(window);
}

LRESULT CALLBACK PeerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Win32PeerBase* peer = PeerOf(window)) {
        LRESULT result = 0;
        if (peer->Message(message, wParam, lParam, result))
            return result;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
static_assert(std::is_same_v<decltype(&PeerWindowProc), WNDPROC>);

HWND HandleOf(const TWinControl* control) {
    if (!control)
        return nullptr;
    auto* peer = dynamic_cast<Win32PeerBase*>(control->Peer());
    return peer ? peer->Window() : nullptr;
}

HWND ParentHandleFor(const TWinControl& control) {
    return HandleOf(NativeParent(control));
}

// --- Our own window class ----------------------------------------------------

void RegisterHostClass() {
    WNDCLASSEXW host{};
    host.cbSize = sizeof(WNDCLASSEXW);
    host.style = CS_DBLCLKS;
    host.lpfnWndProc = PeerWindowProc;
    host.hInstance = Instance();
    host.hCursor = nullptr; // the layer's cursor, set on WM_SETCURSOR
    host.lpszClassName = kHostClass;
    RegisterClassExW(&host);
}

HWND CreateHostWindow(TWinControl& /*control*/, HWND parent, DWORD style, DWORD exStyle) {
    style = Standalone(parent, style);
    return CreateWindowExW(exStyle, kHostClass, L"", style, 0, 0, 0, 0, parent, nullptr, Instance(),
                           nullptr);
}

HWND CreateChild(const wchar_t* windowClass, HWND parent, DWORD style, DWORD exStyle) {
    return CreateWindowExW(exStyle, windowClass, L"", Standalone(parent, WS_CHILD | style), 0, 0, 0,
                           0, parent, nullptr, Instance(), nullptr);
}

SIZE WindowSizeFor(HWND window, int width, int height, bool withMenu) {
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), withMenu,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    return {r.right - r.left, r.bottom - r.top};
}

// --- What every window of our own class does ----------------------------------

LRESULT HostMessage(TWinControl& control, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    WindowTip* tip) {
    // The tooltip learns of the mouse before the layer acts: a click may
    // close the window.
    if (LRESULT result = 0; tip && tip->Message(message, wParam, lParam, result))
        return result;
    const POINT at = MousePoint(lParam); // of the mouse's messages only
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the paint fills every pixel
    case WM_PAINT: {
        const PaintDC dc(window);
        const RECT& r = dc.Area();
        {
            // The window's own colour first: a form and its children show through.
            const OwnedBrush brush(CreateSolidBrush(ColorRef(control.Color())));
            FillRect(dc, &r, brush.get());
        }
        GdiCanvas canvas(dc);
        control.PaintWindow(canvas, {r.left, r.top, r.right, r.bottom});
        return 0;
    }
    case WM_SIZE:
        control.PeerResized(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_MOUSEMOVE: {
        // The leave is asked for anew after every one that came.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        control.MouseMoveAt(ShiftOf(wParam), at.x, at.y);
        return 0;
    }
    case WM_MOUSELEAVE:
        control.MouseLeft();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        const TMouseButton button =
            (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)   ? mbLeft
            : (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK) ? mbRight
                                                                         : mbMiddle;
        const bool doubleClick = message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK ||
                                 message == WM_MBUTTONDBLCLK;
        // The window keeps the mouse until the release, as the layer expects.
        SetCapture(window);
        control.MouseDownAt(button, ShiftOf(wParam), at.x, at.y, doubleClick);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const TMouseButton button = message == WM_LBUTTONUP   ? mbLeft
                                    : message == WM_RBUTTONUP ? mbRight
                                                              : mbMiddle;
        const TShiftState shift = ShiftOf(wParam);
        if ((shift & (ssLeft | ssRight | ssMiddle)) == 0 && GetCapture() == window)
            ReleaseCapture();
        control.MouseUpAt(button, shift, at.x, at.y);
        return 0;
    }
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == window) {
            // The system asks before it posts the move that brought the
            // pointer here: the cursor is the one of the point under the
            // pointer now, not of the last move the window has seen.
            POINT pointer{};
            GetCursorPos(&pointer);
            ScreenToClient(window, &pointer);
            SetCursor(CursorHandle(control.CursorAt(pointer.x, pointer.y)));
            return TRUE;
        }
        break;
    case WM_GETOBJECT:
        if (LRESULT result = 0; AccessibleObjectMessage(window, wParam, lParam, result))
            return result;
        break;
    case WM_COMMAND:
    case WM_NOTIFY: {
        HWND from = message == WM_COMMAND ? reinterpret_cast<HWND>(lParam)
                                          : reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
        if (Win32PeerBase* child = from ? PeerOf(from) : nullptr) {
            LRESULT result = 0;
            if (child->Notify(message, wParam, lParam, result))
                return result;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
        // A read-only memo asks its parent for its colours.
        HWND from = reinterpret_cast<HWND>(lParam);
        if (Win32PeerBase* child = PeerOf(from)) {
            LRESULT result = 0;
            if (child->Notify(message, wParam, lParam, result))
                return result;
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

namespace {

// The peer of a container: a window of our own class, with the tooltips of
// the graphic controls on it.
class HostPeer : public Win32Peer<TControlPeer> {
public:
    HostPeer(TWinControl& control, HWND window)
        : Win32Peer(control, window),
          tip_(window, [&control](int x, int y) { return control.HintAt(x, y); }) {}
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        result = HostMessage(control_, window_, message, wParam, lParam, &tip_);
        return true;
    }

private:
    WindowTip tip_;
};

} // namespace

std::unique_ptr<TControlPeer> Win32Peers::CreateContainerPeer(TWinControl& control) {
    HWND window =
        CreateHostWindow(control, ParentHandleFor(control),
                         WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
    return std::make_unique<HostPeer>(control, window);
}

} // namespace ui::win32
