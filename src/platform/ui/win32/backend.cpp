#include "platform/ui/win32/backend.h"

#include "platform/ui/application.h"
#include "platform/ui/canvas.h"

#include <commctrl.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace ui::win32 {

// Peers made in the other files of this folder.
std::unique_ptr<TFormPeer> MakeFormPeer(TForm& form);
std::unique_ptr<TMenuBarPeer> MakeMenuBarPeer(TActionMainMenuBar& bar);
std::unique_ptr<TControlPeer> MakeToolButtonPeer(TWinControl& button);
std::unique_ptr<TControlPeer> MakeButtonPeer(TWinControl& button);
std::unique_ptr<TControlPeer> MakeStatusBarPeer(TWinControl& bar);
std::unique_ptr<TMemoPeer> MakeMemoPeer(TMemo& memo);
std::unique_ptr<TListViewPeer> MakeListViewPeer(TListView& list);
TModalResult ShowMessageBox(const TMsgDlgBox& box);
// Runs the message loop until `done` says so or the program quits (the quit
// is left queued for an outer loop, which ends on it too).
void RunLoop(const std::function<bool()>& done);

namespace {

const wchar_t kHostClass[] = L"DrovikWindow";
const wchar_t kPostClass[] = L"DrovikPost";
constexpr UINT kRunPosted = WM_APP + 1;

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

// --- The canvas --------------------------------------------------------------

class GdiCanvas : public TCanvas {
public:
    explicit GdiCanvas(HDC dc) : dc_(dc) { SetBkMode(dc_, TRANSPARENT); }

    void FillRect(const TRect& rect) override {
        const RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
        HBRUSH brush = CreateSolidBrush(ColorRef(BrushColor));
        ::FillRect(dc_, &r, brush);
        DeleteObject(brush);
    }
    void Line(TPoint from, TPoint to) override {
        HPEN pen = CreatePen(PS_SOLID, 1, ColorRef(PenColor));
        HGDIOBJ old = SelectObject(dc_, pen);
        MoveToEx(dc_, from.X, from.Y, nullptr);
        LineTo(dc_, to.X, to.Y);
        // LineTo leaves out the last pixel; the canvas draws both ends.
        SetPixel(dc_, to.X, to.Y, ColorRef(PenColor));
        SelectObject(dc_, old);
        DeleteObject(pen);
    }
    void DrawText(const TRect& rect, std::string_view utf8, TTextFormat format) override {
        UINT flags = DT_TOP | DT_NOPREFIX;
        if (format & tfExpandTabs)
            flags |= DT_EXPANDTABS;
        if (format & tfCenter)
            flags |= DT_CENTER;
        else if (format & tfRight)
            flags |= DT_RIGHT;
        if (format & tfWordBreak)
            flags |= DT_WORDBREAK;
        const std::wstring text = Wide(utf8);
        HGDIOBJ old = SelectObject(dc_, FontHandleFor(Font, text, dc_));
        SetTextColor(dc_, ColorRef(Font.Color));
        RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
        ::DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, flags);
        SelectObject(dc_, old);
    }
    void Draw(int x, int y, const TBitmap& picture) override {
        StretchDraw(Bounds(x, y, picture.Width(), picture.Height()), picture);
    }
    void StretchDraw(const TRect& rect, const TBitmap& picture) override {
        if (picture.Empty())
            return;
        HBITMAP bitmap = PictureBitmap(picture);
        BlendBitmap(dc_, {rect.Left, rect.Top, rect.Right, rect.Bottom}, bitmap,
                    {picture.Width(), picture.Height()});
        DeleteObject(bitmap);
    }
    void PushClip(const TRect& rect) override {
        SaveDC(dc_);
        IntersectClipRect(dc_, rect.Left, rect.Top, rect.Right, rect.Bottom);
        OffsetViewportOrgEx(dc_, rect.Left, rect.Top, nullptr);
    }
    void PopClip() override { RestoreDC(dc_, -1); }

private:
    HDC dc_;
};

// --- The mouse ---------------------------------------------------------------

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

int X(LPARAM lParam) {
    return static_cast<short>(LOWORD(lParam));
}
int Y(LPARAM lParam) {
    return static_cast<short>(HIWORD(lParam));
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

// --- Window procedures -------------------------------------------------------

std::deque<std::function<void()>> posted;
HWND postWindow = nullptr;

LRESULT CALLBACK PostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRunPosted)
        return DefWindowProcW(window, message, wParam, lParam);
    // One message may carry several pieces of work; each runs once.
    while (!posted.empty()) {
        std::function<void()> work = std::move(posted.front());
        posted.pop_front();
        Dispatch(work);
    }
    return 0;
}
static_assert(std::is_same_v<decltype(&PostProc), WNDPROC>);

// --- The back end ------------------------------------------------------------

class Win32Backend : public TBackend {
public:
    std::unique_ptr<TControlPeer> CreatePeer(TWinControl& control, TPeerKind kind) override;
    std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) override { return MakeFormPeer(form); }
    std::unique_ptr<TMenuBarPeer> CreateMenuBarPeer(TActionMainMenuBar& bar) override {
        return MakeMenuBarPeer(bar);
    }
    std::unique_ptr<TMemoPeer> CreateMemoPeer(TMemo& memo) override { return MakeMemoPeer(memo); }
    std::unique_ptr<TListViewPeer> CreateListViewPeer(TListView& list) override {
        return MakeListViewPeer(list);
    }

    TSize TextExtent(const TFont& font, std::string_view utf8, int wrapWidth) override {
        HDC dc = GetDC(nullptr);
        const std::wstring text = Wide(utf8);
        HGDIOBJ old = SelectObject(dc, FontHandleFor(font, text, dc));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        RECT r{0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
        UINT flags = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
        if (wrapWidth > 0)
            flags |= DT_WORDBREAK;
        if (!text.empty())
            ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        // An empty caption still takes the height of a line.
        return {static_cast<int>(r.right - r.left),
                std::max(static_cast<int>(r.bottom - r.top), static_cast<int>(metrics.tmHeight))};
    }

    TModalResult ShowMessageBox(const TMsgDlgBox& box) override { return win32::ShowMessageBox(box); }
    std::uint32_t ColorToRGB(TColor color) override {
        const COLORREF c = ColorRef(color);
        return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }

    void SetApplicationTitle(std::string_view) override {}
    int RunMessageLoop() override {
        RunLoop([] { return false; });
        return exitCode_;
    }
    void QuitMessageLoop() override {
        exitCode_ = 0;
        PostQuitMessage(0);
    }
    void Post(std::function<void()> work) override {
        posted.push_back(std::move(work));
        PostMessageW(postWindow, kRunPosted, 0, 0);
    }
    void SetIdleHandler(std::function<void()> idle) override { idle_ = std::move(idle); }

    void Idle() {
        if (idle_)
            idle_();
    }

private:
    std::function<void()> idle_;
    int exitCode_ = 0;
};

Win32Backend theBackend;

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

std::unique_ptr<TControlPeer> Win32Backend::CreatePeer(TWinControl& control, TPeerKind kind) {
    switch (kind) {
    case pkStatusBar:
        return MakeStatusBarPeer(control);
    case pkToolButton:
        return MakeToolButtonPeer(control);
    case pkButton:
        return MakeButtonPeer(control);
    case pkContainer:
        break;
    }
    HWND window = CreateHostWindow(control, ParentHandleFor(control),
                                   WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
    return std::make_unique<HostPeer>(control, window);
}

// Whether a key message belongs to the form's shortcuts, Tab moves or the
// default button, before the focused control sees it.
bool PreTranslate(MSG& msg) {
    const UINT m = msg.message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_KEYUP && m != WM_SYSKEYUP &&
        m != WM_CHAR && m != WM_SYSCHAR)
        return false;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    Win32PeerBase* peer = root ? PeerOf(root) : nullptr;
    if (!peer)
        return false;
    LRESULT result = 0;
    // The form's peer answers a private message: the key as the layer sees it.
    if (peer->Message(WM_APP + 2, reinterpret_cast<WPARAM>(&msg), 0, result) && result)
        return true;
    // Tab and Shift+Tab move between the controls, Enter reaches the form as
    // IDOK where the focused control does not keep it, and in a window
    // without a menu Alt and a button's letter press it; a window with a
    // menu leaves Alt and its letters to the menu.
    if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR ||
        (m == WM_SYSCHAR && GetMenu(root) == nullptr))
        return IsDialogMessageW(root, &msg) != FALSE;
    return false;
}

} // namespace

// --- Services ----------------------------------------------------------------

HBITMAP PictureBitmap(const TBitmap& picture, TAlpha alpha) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = picture.Width();
    info.bmiHeader.biHeight = -picture.Height(); // top-down, as the pixels are
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits)
        return bitmap;
    auto* out = static_cast<std::uint32_t*>(bits);
    if (alpha == TAlpha::Straight) {
        std::copy(picture.Pixels().begin(), picture.Pixels().end(), out);
        return bitmap;
    }
    for (TPixel pixel : picture.Pixels()) {
        const std::uint32_t a = pixel >> 24;
        const std::uint32_t r = ((pixel >> 16) & 0xFF) * a / 255;
        const std::uint32_t g = ((pixel >> 8) & 0xFF) * a / 255;
        const std::uint32_t b = (pixel & 0xFF) * a / 255;
        *out++ = (a << 24) | (r << 16) | (g << 8) | b;
    }
    return bitmap;
}

void BlendBitmap(HDC dc, const RECT& to, HBITMAP bitmap, SIZE size, BYTE opacity) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
    GdiAlphaBlend(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, memory, 0, 0,
                  size.cx, size.cy, blend);
    SelectObject(memory, old);
    DeleteDC(memory);
}

SIZE WindowSizeFor(HWND window, int width, int height, bool withMenu) {
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), withMenu,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    return {r.right - r.left, r.bottom - r.top};
}

COLORREF ColorRef(TColor color) {
    // A high byte of $FF names a system colour by its index.
    if ((color & 0xFF000000u) == 0xFF000000u)
        return GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color & 0xFFFFFF);
}

namespace {

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}
static_assert(std::is_same_v<decltype(&FaceFound), FONTENUMPROCW>);

// The first face of `candidates` that is installed; the last one otherwise.
std::wstring InstalledFace(std::initializer_list<const wchar_t*> candidates) {
    HDC dc = GetDC(nullptr);
    std::wstring chosen;
    for (const wchar_t* face : candidates) {
        LOGFONTW wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
        bool found = false;
        EnumFontFamiliesExW(dc, &wanted, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
        chosen = face;
        if (found)
            break;
    }
    ReleaseDC(nullptr, dc);
    return chosen;
}

// Whether `font` draws every character of `text` from its own face, asked on
// `dc` (the screen's when null): the one check behind a font's Korean stand-in
// and a text keeping the face it asks for.
bool HasEveryCharacter(HFONT font, std::wstring_view text, HDC dc = nullptr) {
    if (text.empty())
        return true;
    std::vector<WORD> glyphs(text.size());
    HDC on = dc ? dc : GetDC(nullptr);
    HGDIOBJ old = SelectObject(on, font);
    const DWORD done = GetGlyphIndicesW(on, text.data(), static_cast<int>(text.size()),
                                        glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(on, old);
    if (!dc)
        ReleaseDC(nullptr, on);
    if (done == GDI_ERROR)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Line breaks and tabs are laid out, not drawn from the face.
        if (text[i] >= L' ' && glyphs[i] == 0xFFFF)
            return false;
    }
    return true;
}

// The Windows face for a layout's font. "MS Sans Serif" is a bitmap font
// without the system's font linking: Korean text in it shows as boxes on a
// Windows whose code page is not Korean. The dialog face takes its place.
std::wstring FaceFor(const std::string& name) {
    if (name == "MS Sans Serif")
        return L"MS Shell Dlg 2";
    if (name == "굴림")
        return InstalledFace({L"Gulim", L"굴림", L"Malgun Gothic", L"MS Shell Dlg 2"});
    // Every Windows has Comic Sans MS; a Wine has it only when it was added,
    // and its stand-in for a missing face is far wider than the title's box.
    if (name == "Comic Sans MS")
        return InstalledFace({L"Comic Sans MS", L"Comic Neue", L"Comic Relief",
                              L"DejaVu Sans Condensed", L"Comic Sans MS"});
    return Wide(name);
}

} // namespace

namespace {

// A layer font as asked for, and as shown when its face has no Hangul.
struct FontPair {
    HFONT asked = nullptr;
    HFONT shown = nullptr;
};

const FontPair& Fonts(const TFont& font) {
    static std::map<std::tuple<std::string, int, TFontStyles>, FontPair> fonts;
    const auto key = std::make_tuple(font.Name, font.Height, font.Style);
    auto found = fonts.find(key);
    if (found != fonts.end())
        return found->second;
    auto create = [&font](const std::wstring& face) {
        return CreateFontW(font.Height, 0, 0, 0, (font.Style & fsBold) ? FW_BOLD : FW_NORMAL,
                           (font.Style & fsItalic) != 0, (font.Style & fsUnderline) != 0, 0,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    };
    FontPair pair;
    pair.asked = pair.shown = create(FaceFor(font.Name));
    // The program's texts are Korean: a face without Hangul would show them
    // as boxes on a Windows (or a Wine) that links no Korean font to it.
    if (!HasEveryCharacter(pair.asked, L"\xAC00")) {
        static const std::wstring korean = InstalledFace(
            {L"Malgun Gothic", L"Gulim", L"Noto Sans CJK KR", L"NanumGothic", L"UnDotum", L""});
        if (!korean.empty())
            pair.shown = create(korean);
    }
    return fonts.emplace(key, pair).first->second;
}

} // namespace

HFONT FontHandle(const TFont& font) {
    return Fonts(font).shown;
}

HFONT FontHandleFor(const TFont& font, std::wstring_view text, HDC dc) {
    const FontPair& pair = Fonts(font);
    if (pair.asked == pair.shown || !HasEveryCharacter(pair.asked, text, dc))
        return pair.shown;
    return pair.asked;
}

namespace {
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
} // namespace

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
    if (control.Parent())
        return HandleOf(control.Parent());
    return HandleOf(dynamic_cast<const TWinControl*>(control.Owner()));
}

namespace {
// A control without a parent window is a window of its own on the desktop.
DWORD Standalone(HWND parent, DWORD style) {
    return parent ? style : ((style & ~static_cast<DWORD>(WS_CHILD)) | WS_POPUP);
}
} // namespace

HWND CreateHostWindow(TWinControl& /*control*/, HWND parent, DWORD style, DWORD exStyle) {
    style = Standalone(parent, style);
    return CreateWindowExW(exStyle, kHostClass, L"", style, 0, 0, 0, 0, parent, nullptr, Instance(),
                           nullptr);
}

HWND CreateChild(const wchar_t* windowClass, HWND parent, DWORD style, DWORD exStyle) {
    return CreateWindowExW(exStyle, windowClass, L"", Standalone(parent, WS_CHILD | style), 0, 0, 0,
                           0, parent, nullptr, Instance(), nullptr);
}

LRESULT HostMessage(TWinControl& control, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    WindowTip* tip) {
    // The tooltip learns of the mouse before the layer acts: a click may
    // close the window.
    if (LRESULT result = 0; tip && tip->Message(message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the paint fills every pixel
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // The window's own colour first: a form and its children show through.
        HBRUSH brush = CreateSolidBrush(ColorRef(control.Color()));
        ::FillRect(dc, &paint.rcPaint, brush);
        DeleteObject(brush);
        GdiCanvas canvas(dc);
        const RECT& r = paint.rcPaint;
        Dispatch([&] { control.PaintWindow(canvas, {r.left, r.top, r.right, r.bottom}); });
        EndPaint(window, &paint);
        return 0;
    }
    case WM_SIZE:
        Dispatch([&] { control.PeerResized(LOWORD(lParam), HIWORD(lParam)); });
        return 0;
    case WM_MOUSEMOVE: {
        // The leave is asked for anew after every one that came.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        Dispatch([&] { control.MouseMoveAt(ShiftOf(wParam), X(lParam), Y(lParam)); });
        return 0;
    }
    case WM_MOUSELEAVE:
        Dispatch([&] { control.MouseLeft(); });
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
        Dispatch([&] {
            control.MouseDownAt(button, ShiftOf(wParam), X(lParam), Y(lParam), doubleClick);
        });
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
        Dispatch([&] { control.MouseUpAt(button, shift, X(lParam), Y(lParam)); });
        return 0;
    }
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == window) {
            SetCursor(CursorHandle(control.ShownCursor()));
            return TRUE;
        }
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

void RunLoop(const std::function<bool()>& done) {
    MSG msg;
    for (;;) {
        if (done())
            return;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The queue ran dry: the user's last action is over.
            theBackend.Idle();
            if (done())
                return;
            WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (PreTranslate(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (PreTranslate(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

namespace {
std::vector<HWND>& Modals() {
    static std::vector<HWND> modals;
    return modals;
}
} // namespace

namespace {

struct Disabled {
    HWND modal;
    std::vector<HWND> windows;
};

BOOL CALLBACK DisableOther(HWND window, LPARAM data) {
    auto* disabled = reinterpret_cast<Disabled*>(data);
    if (window != disabled->modal && IsWindowVisible(window) && IsWindowEnabled(window) &&
        PeerOf(window)) {
        disabled->windows.push_back(window);
        EnableWindow(window, FALSE);
    }
    return TRUE;
}
static_assert(std::is_same_v<decltype(&DisableOther), WNDENUMPROC>);

} // namespace

void RunModalLoop(HWND window, const std::function<bool()>& done) {
    Disabled disabled{window, {}};
    EnumThreadWindows(GetCurrentThreadId(), DisableOther, reinterpret_cast<LPARAM>(&disabled));
    Modals().push_back(window);
    RunLoop(done);
    std::erase(Modals(), window);
    for (HWND other : disabled.windows)
        EnableWindow(other, TRUE);
}

HWND ActiveModalWindow() {
    return Modals().empty() ? nullptr : Modals().back();
}

void Install() {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES |
                                      ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW host{};
    host.cbSize = sizeof(WNDCLASSEXW);
    host.style = CS_DBLCLKS;
    host.lpfnWndProc = PeerWindowProc;
    host.hInstance = Instance();
    host.hCursor = nullptr; // the layer's cursor, set on WM_SETCURSOR
    host.lpszClassName = kHostClass;
    RegisterClassExW(&host);

    WNDCLASSEXW post{};
    post.cbSize = sizeof(WNDCLASSEXW);
    post.lpfnWndProc = PostProc;
    post.hInstance = Instance();
    post.lpszClassName = kPostClass;
    RegisterClassExW(&post);
    postWindow = CreateWindowExW(0, kPostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 Instance(), nullptr);
    SetBackend(&theBackend);
}

// --- WindowTip ---------------------------------------------------------------

WindowTip::WindowTip(HWND window, std::function<std::string(int x, int y)> textAt)
    : window_(window), tip_(nullptr), textAt_(std::move(textAt)) {}

bool WindowTip::Made() {
    // Made when the pointer first rests on a text: a form has a window of our
    // own for each container and tool button, most of which never show a tip,
    // and each tooltip is one more window for every start to make.
    if (!tip_) {
        tip_ =
            CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, Instance(), nullptr);
        // The tooltip's own font may lack Hangul where no font is linked to it
        // (Wine): the layer's font picks a face that has it.
        if (tip_)
            SendMessageW(tip_, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(TFont{})), FALSE);
    }
    return tip_ != nullptr;
}

WindowTip::~WindowTip() {
    if (tip_)
        DestroyWindow(tip_);
}

bool WindowTip::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSELEAVE)
        Relay(message, wParam, lParam);
    return message == WM_NOTIFY && Notify(lParam, result);
}

void WindowTip::Relay(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSELEAVE) {
        // Coming back is entering anew, with the pause before the tip.
        Drop();
        return;
    }
    if (message == WM_MOUSEMOVE) {
        at_ = {X(lParam), Y(lParam)};
        std::string text = textAt_(at_.x, at_.y);
        // A tooltip asks for the text of a tool once, when it shows: another
        // text is another tool, which the pointer has just entered.
        if (tool_ ? text != text_ : !text.empty()) {
            Drop();
            if (!text.empty())
                Raise(std::move(text));
        }
    }
    if (!tool_)
        return;
    MSG msg{window_,
            message,
            wParam,
            lParam,
            static_cast<DWORD>(GetMessageTime()),
            {X(lParam), Y(lParam)}};
    ClientToScreen(window_, &msg.pt);
    SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

bool WindowTip::Notify(LPARAM lParam, LRESULT& result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!tip_ || header->hwndFrom != tip_ || header->code != TTN_GETDISPINFOW)
        return false;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    shown_ = Wide(text_);
    info->lpszText = shown_.data();
    info->hinst = nullptr;
    result = 0;
    return true;
}

void WindowTip::Refresh() {
    if (!tool_)
        return;
    std::string text = textAt_(at_.x, at_.y);
    if (text.empty()) {
        Drop();
        return;
    }
    text_ = std::move(text);
    // A tip on the screen asks again.
    SendMessageW(tip_, TTM_UPDATE, 0, 0);
}

void WindowTip::Drop() {
    if (!tool_)
        return;
    SendMessageW(tip_, TTM_POP, 0, 0);
    TOOLINFOW tool{};
    tool.cbSize = sizeof(TOOLINFOW);
    tool.hwnd = window_;
    tool.uId = tool_;
    SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    tool_ = 0;
    text_.clear();
}

void WindowTip::Raise(std::string text) {
    if (!Made())
        return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof(TOOLINFOW);
    tool.hwnd = window_;
    tool.uId = nextTool_++;
    // The whole client area, whatever size the window takes later.
    tool.rect = {0, 0, 0x7FFF, 0x7FFF};
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    if (SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool))) {
        tool_ = tool.uId;
        text_ = std::move(text);
    }
}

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
    // Windows with hints of their own are the tool buttons, which keep a
    // tooltip of their own.
}

template <class Base> void Win32Peer<Base>::Invalidate(const TRect& rect) {
    const RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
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

} // namespace ui::win32
