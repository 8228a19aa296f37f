// The form tests' input and windows on Win32: input posted to the windows as
// the system would deliver it, run through the program's own message loop;
// the windows' texts as the system keeps them.

#include "../form_support.h"
#include "../form_support_backend.h"

#include "platform/ui/application.h"
#include "platform/ui/win32/backend.h"

#include <commctrl.h>
#include <oleacc.h>

#include <chrono>
#include <map>
#include <thread>
#include <type_traits>

namespace formtest {

namespace {

using ui::win32::HandleOf;
using ui::win32::ProcessMessages;

HWND Handle(const ui::TWinControl* control) {
    HWND window = HandleOf(control);
    if (!window)
        ADD_FAILURE() << "no window for " << control->Name();
    return window;
}

// The modifier keys as the message's receiver reads them (GetKeyState).
void HoldModifiers(unsigned mods) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    auto set = [&](int key, bool down) { state[key] = down ? 0x80 : 0; };
    set(VK_SHIFT, mods & kShiftMod);
    set(VK_CONTROL, mods & kCtrlMod);
    set(VK_MENU, mods & kAltMod);
    SetKeyboardState(state);
}

LPARAM KeyData(int key, bool up, bool repeat, bool alt) {
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    LPARAM data = 1 | (static_cast<LPARAM>(scan) << 16);
    if (alt)
        data |= 1 << 29;
    if (repeat || up)
        data |= 1 << 30;
    if (up)
        data |= static_cast<LPARAM>(1) << 31;
    return data;
}

void PostKey(HWND window, int key, unsigned mods, bool up, bool repeat = false) {
    const bool alt = (mods & kAltMod) != 0;
    const UINT message = up ? (alt ? WM_SYSKEYUP : WM_KEYUP) : (alt ? WM_SYSKEYDOWN : WM_KEYDOWN);
    PostMessageW(window, message, static_cast<WPARAM>(key), KeyData(key, up, repeat, alt));
}

// A button's messages, and its flag among the buttons held.
struct ButtonMessages {
    UINT down, up, dbl;
    WPARAM held;
};
ButtonMessages MessagesOf(ui::TMouseButton button) {
    switch (button) {
    case ui::mbRight:
        return {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, MK_RBUTTON};
    case ui::mbMiddle:
        return {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, MK_MBUTTON};
    case ui::mbLeft:
        break;
    }
    return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, MK_LBUTTON};
}

void Click(HWND window, int x, int y, ui::TMouseButton button, bool twice) {
    const ButtonMessages m = MessagesOf(button);
    const LPARAM at = MAKELPARAM(x, y);
    PostMessageW(window, WM_MOUSEMOVE, 0, at);
    PostMessageW(window, m.down, m.held, at);
    PostMessageW(window, m.up, 0, at);
    if (twice) {
        PostMessageW(window, m.dbl, m.held, at);
        PostMessageW(window, m.up, 0, at);
    }
    ProcessMessages();
}

// The window the pointer is over, as the system tracks it: moving onto
// another window is leaving this one (WM_MOUSELEAVE, as TrackMouseEvent asks).
HWND pointerWindow = nullptr;
void PointerTo(HWND window) {
    if (pointerWindow && pointerWindow != window && IsWindow(pointerWindow))
        PostMessageW(pointerWindow, WM_MOUSELEAVE, 0, 0);
    pointerWindow = window;
}

// Where a control's mouse goes: its own window, or for a graphic control the
// window of its parent, at the control's place there.
HWND MouseTarget(ui::TControl* control, int& x, int& y) {
    HWND target;
    if (auto* window = dynamic_cast<ui::TWinControl*>(control)) {
        target = Handle(window);
    } else {
        x += control->Left();
        y += control->Top();
        target = Handle(control->Parent());
    }
    PointerTo(target);
    // The system's pointer goes there too: the leave a window asks for with
    // TrackMouseEvent comes at once when the pointer is elsewhere.
    POINT at{x, y};
    if (target && ClientToScreen(target, &at))
        SetCursorPos(at.x, at.y);
    return target;
}

std::string TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return ui::win32::Utf8(text);
}

// Puts the real pointer at a point of the screen. The display reports the
// move later, as input: a report of an earlier move must not take the
// pointer back after this one, so it waits until the pointer stays put.
void MovePointer(POINT to) {
    int steady = 0;
    for (int i = 0; i < 100 && steady < 3; ++i) {
        POINT now{};
        GetCursorPos(&now);
        if (now.x == to.x && now.y == to.y) {
            ++steady;
        } else {
            steady = 0;
            SetCursorPos(to.x, to.y);
        }
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The real pointer stays in the screen's corner, off the tests' windows: one
// that a window appears under, or that moves, would give the windows mouse
// messages of its own between those a test posts.
void ParkPointer() {
    MovePointer({GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1});
}

BOOL CALLBACK CloseShown(HWND window, LPARAM) {
    if (IsWindowVisible(window) && ui::win32::PeerOf(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

} // namespace

// --- Input ----------------------------------------------------------------------

void KeyClick(ui::TWinControl* target, int key, unsigned mods) {
    HWND window = Handle(target);
    if (!window)
        return;
    SetFocus(window);
    HoldModifiers(mods);
    PostKey(window, key, mods, false);
    PostKey(window, key, mods, true);
    ProcessMessages();
    HoldModifiers(kNoMod);
}

void KeyClickFocused(int key, unsigned mods) {
    HWND focus = GetFocus();
    if (!focus) {
        ADD_FAILURE() << "nothing has the keyboard focus";
        return;
    }
    HoldModifiers(mods);
    PostKey(focus, key, mods, false);
    PostKey(focus, key, mods, true);
    ProcessMessages();
    HoldModifiers(kNoMod);
}

void TypeText(const std::string& utf8) {
    HWND focus = GetFocus();
    if (!focus) {
        ADD_FAILURE() << "nothing has the keyboard focus";
        return;
    }
    for (wchar_t c : ui::win32::Wide(utf8))
        PostMessageW(focus, WM_CHAR, c, 1);
    ProcessMessages();
}

void HoldKey(ui::TWinControl* target, int key, int repeats,
             const std::function<void()>& whileHeld) {
    HWND window = Handle(target);
    if (!window)
        return;
    SetFocus(window);
    for (int i = 0; i <= repeats; ++i) {
        // Auto-repeated presses go to whatever has the keyboard by then.
        PostKey(i == 0 ? window : GetFocus(), key, kNoMod, false, i > 0);
        ProcessMessages();
        if (whileHeld)
            whileHeld();
    }
    PostKey(GetFocus(), key, kNoMod, true);
    ProcessMessages();
}

void RepeatKey(ui::TWinControl* target, int key, int repeats) {
    HWND window = Handle(target);
    for (int i = 0; i < repeats && window; ++i) {
        PostKey(GetFocus() ? GetFocus() : window, key, kNoMod, false, true);
        ProcessMessages();
    }
}

void MousePress(ui::TControl* control, int x, int y, ui::TMouseButton button) {
    if (HWND window = MouseTarget(control, x, y)) {
        const ButtonMessages m = MessagesOf(button);
        PostMessageW(window, m.down, m.held, MAKELPARAM(x, y));
        ProcessMessages();
    }
}

void MouseMove(ui::TControl* control, int x, int y, bool leftHeld) {
    if (HWND window = MouseTarget(control, x, y)) {
        PostMessageW(window, WM_MOUSEMOVE, leftHeld ? MK_LBUTTON : 0, MAKELPARAM(x, y));
        ProcessMessages();
    }
}

void MouseRelease(ui::TControl* control, int x, int y, ui::TMouseButton button) {
    if (HWND window = MouseTarget(control, x, y)) {
        PostMessageW(window, MessagesOf(button).up, 0, MAKELPARAM(x, y));
        ProcessMessages();
    }
}

void MouseClick(ui::TControl* control, int x, int y, ui::TMouseButton button) {
    if (HWND window = MouseTarget(control, x, y))
        Click(window, x, y, button, false);
}

void MouseDoubleClick(ui::TControl* control, int x, int y, ui::TMouseButton button) {
    // The second press: the system's double-click message.
    if (HWND window = MouseTarget(control, x, y)) {
        const ButtonMessages m = MessagesOf(button);
        PostMessageW(window, m.dbl, m.held, MAKELPARAM(x, y));
        ProcessMessages();
    }
}

void MouseEnter(ui::TControl* control) {
    MouseMove(control, control->Width() / 2, control->Height() / 2);
}

void MouseLeave(ui::TControl* control) {
    auto* window = dynamic_cast<ui::TWinControl*>(control);
    if (HWND handle = Handle(window ? window : control->Parent())) {
        // The system's pointer leaves the whole window, below its right corner.
        RECT outside{};
        if (GetWindowRect(GetAncestor(handle, GA_ROOT), &outside))
            SetCursorPos(outside.right + 8, outside.bottom + 8);
        PostMessageW(handle, WM_MOUSELEAVE, 0, 0);
        if (pointerWindow == handle)
            pointerWindow = nullptr;
        ProcessMessages();
    }
}

void ClickRow(ui::TListView* list, int row) {
    list->Items()->Flush();
    HWND window = Handle(list);
    RECT r{};
    ListView_GetItemRect(window, row, &r, LVIR_LABEL);
    Click(window, (r.left + r.right) / 2, (r.top + r.bottom) / 2, ui::mbLeft, false);
}

void DoubleClickRow(ui::TListView* list, int row, ui::TMouseButton button) {
    list->Items()->Flush();
    HWND window = Handle(list);
    RECT r{};
    ListView_GetItemRect(window, row, &r, LVIR_LABEL);
    Click(window, (r.left + r.right) / 2, (r.top + r.bottom) / 2, button, true);
}

void ClickHeader(ui::TListView* list, int column) {
    HWND header = ListView_GetHeader(Handle(list));
    RECT r{};
    Header_GetItemRect(header, column, &r);
    Click(header, (r.left + r.right) / 2, (r.top + r.bottom) / 2, ui::mbLeft, false);
}

bool Editing(ui::TListView* list) {
    return ListView_GetEditControl(Handle(list)) != nullptr;
}

std::string EditorText(ui::TListView* list) {
    HWND editor = ListView_GetEditControl(Handle(list));
    return editor ? TextOf(editor) : std::string();
}

ui::TWinControl* FocusedControl() {
    for (HWND window = GetFocus(); window; window = GetParent(window))
        if (auto* peer = ui::win32::PeerOf(window))
            if (ui::TWinControl* control = peer->Control())
                return control;
    return nullptr;
}

// --- Windows --------------------------------------------------------------------

void ShowAndWait(ui::TForm* form) {
    form->Show();
    ProcessMessages();
    ASSERT_TRUE(IsWindowVisible(Handle(form)));
}

bool IsShown(const ui::TForm* form) {
    HWND window = HandleOf(form);
    return window && IsWindowVisible(window);
}

bool WaitUntilActive(ui::TForm* form) {
    HWND window = Handle(form);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    for (int i = 0; i < 200 && GetActiveWindow() != window; ++i) {
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return GetActiveWindow() == window;
}

void ResizeWindow(ui::TForm* form, int clientWidth, int clientHeight) {
    HWND window = Handle(form);
    RECT r{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                       GetMenu(window) != nullptr,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ProcessMessages();
}

void KeyOnModal(Modal& modal, int key, unsigned mods) {
    HWND window = Handle(modal.form);
    HWND focus = GetFocus();
    if (!focus || (focus != window && !IsChild(window, focus)))
        focus = window;
    HoldModifiers(mods);
    PostKey(focus, key, mods, false);
    PostKey(focus, key, mods, true);
    ProcessMessages();
    HoldModifiers(kNoMod);
}

void CloseWindow(ui::TForm* form) {
    PostMessageW(Handle(form), WM_CLOSE, 0, 0);
    ProcessMessages();
}

namespace {
BOOL CALLBACK FindShownTip(HWND window, LPARAM data) {
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (lstrcmpiW(name, TOOLTIPS_CLASSW) != 0 || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
}
static_assert(std::is_same_v<decltype(&FindShownTip), WNDENUMPROC>);
} // namespace

namespace {

std::string Take(BSTR text) {
    std::string utf8 = text ? ui::win32::Utf8({text, SysStringLen(text)}) : std::string();
    SysFreeString(text);
    return utf8;
}

std::string RoleName(LONG role) {
    switch (role) {
    case ROLE_SYSTEM_PUSHBUTTON:
        return "push button";
    case ROLE_SYSTEM_STATICTEXT:
        return "static text";
    case ROLE_SYSTEM_LINK:
        return "link";
    case ROLE_SYSTEM_GRAPHIC:
        return "graphic";
    case ROLE_SYSTEM_SEPARATOR:
        return "separator";
    case ROLE_SYSTEM_PANE:
        return "pane";
    case ROLE_SYSTEM_WINDOW:
        return "window";
    default:
        return std::to_string(role);
    }
}

// What `object` says of its element `id` (CHILDID_SELF: of itself).
AccessibleChild Describe(IAccessible* object, LONG id, HWND window) {
    AccessibleChild c;
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = id;
    BSTR text = nullptr;
    if (SUCCEEDED(object->get_accName(self, &text)))
        c.name = Take(text);
    text = nullptr;
    if (SUCCEEDED(object->get_accDescription(self, &text)))
        c.description = Take(text);
    VARIANT value;
    VariantInit(&value);
    if (object->get_accRole(self, &value) == S_OK && value.vt == VT_I4)
        c.role = RoleName(value.lVal);
    VariantClear(&value);
    if (object->get_accState(self, &value) == S_OK && value.vt == VT_I4) {
        c.disabled = value.lVal & STATE_SYSTEM_UNAVAILABLE;
        c.invisible = value.lVal & STATE_SYSTEM_INVISIBLE;
        c.hot = value.lVal & STATE_SYSTEM_HOTTRACKED;
        c.pressed = value.lVal & STATE_SYSTEM_PRESSED;
        c.linked = value.lVal & STATE_SYSTEM_LINKED;
    }
    VariantClear(&value);
    LONG left = 0, top = 0, width = 0, height = 0;
    if (SUCCEEDED(object->accLocation(&left, &top, &width, &height, self))) {
        POINT at{left, top};
        ScreenToClient(window, &at);
        c.bounds = {at.x, at.y, at.x + width, at.y + height};
    }
    return c;
}

} // namespace

std::vector<AccessibleChild> AccessibleChildrenOf(ui::TWinControl* control) {
    // A client of assistive technology lives in an apartment, as a screen
    // reader's thread does.
    static const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (void)apartment;
    std::vector<AccessibleChild> children;
    HWND window = Handle(control);
    IAccessible* object = nullptr;
    const HRESULT hr =
        AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&object));
    if (FAILED(hr) || !object) {
        ADD_FAILURE() << "no accessible object for " << control->Name() << ": error 0x" << std::hex
                      << static_cast<unsigned long>(hr);
        return children;
    }
    LONG count = 0;
    EXPECT_EQ(object->get_accChildCount(&count), S_OK) << control->Name();
    std::vector<VARIANT> found(static_cast<std::size_t>(count));
    LONG obtained = 0;
    if (count > 0) {
        EXPECT_TRUE(SUCCEEDED(AccessibleChildren(object, 0, count, found.data(), &obtained)))
            << control->Name();
    }
    EXPECT_EQ(obtained, count) << control->Name();
    for (LONG i = 0; i < obtained; ++i) {
        VARIANT& child = found[static_cast<std::size_t>(i)];
        if (child.vt == VT_I4) {
            children.push_back(Describe(object, child.lVal, window));
        } else if (child.vt == VT_DISPATCH && child.pdispVal) {
            IAccessible* own = nullptr;
            if (SUCCEEDED(child.pdispVal->QueryInterface(__uuidof(IAccessible),
                                                         reinterpret_cast<void**>(&own)))) {
                AccessibleChild c = Describe(own, CHILDID_SELF, window);
                // The object of one of the window's own child windows (Wine's
                // window objects tell no role).
                HWND of = nullptr;
                if (SUCCEEDED(WindowFromAccessibleObject(own, &of)) && of &&
                    GetParent(of) == window)
                    c.role = "window";
                children.push_back(c);
                own->Release();
            } else {
                ADD_FAILURE() << control->Name() << ": child " << i << " is no accessible object";
            }
        } else {
            ADD_FAILURE() << control->Name() << ": child " << i << " of type " << child.vt;
        }
        VariantClear(&child);
    }
    object->Release();
    return children;
}

std::string TooltipAt(ui::TControl* control, int x, int y) {
    HWND window = MouseTarget(control, x, y);
    if (!window)
        return {};
    // The tooltip looks where the pointer really is before it shows.
    POINT screen{x, y};
    ClientToScreen(window, &screen);
    MovePointer(screen);
    PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    // It shows after a pause, the double-click time unless set otherwise.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * GetDoubleClickTime());
    do {
        ProcessMessages();
        HWND tip = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindShownTip, reinterpret_cast<LPARAM>(&tip));
        if (tip) {
            const std::string text = TextOf(tip);
            ParkPointer();
            return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    ParkPointer();
    return {};
}

ui::TSize ButtonPictureSize(ui::TBitBtn* button) {
    BUTTON_IMAGELIST images{};
    if (!SendMessageW(Handle(button), BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images)) ||
        !images.himl)
        return {};
    int width = 0, height = 0;
    ImageList_GetIconSize(images.himl, &width, &height);
    return {width, height};
}

// --- The shell ------------------------------------------------------------------

UrlCatcher::UrlCatcher() {
    platform::SetShellHandler([this](platform::HWND owner, const std::string& file) {
        owners.push_back(owner);
        opened.push_back(file);
        if (onOpen)
            onOpen(file);
    });
}

UrlCatcher::~UrlCatcher() {
    platform::SetShellHandler({});
}

// --- What the shared part asks of the back end ----------------------------------------

namespace backend {

std::string WindowText(const ui::TWinControl* control) {
    HWND window = Handle(control);
    return window ? TextOf(window) : std::string();
}

void RequestClose(ui::TForm* form) {
    if (HWND window = Handle(form))
        PostMessageW(window, WM_CLOSE, 0, 0);
}

void Press(ui::TButtonControl* button) {
    if (HWND window = Handle(button))
        SendMessageW(window, BM_CLICK, 0, 0);
}

void CloseShownWindows() {
    EnumThreadWindows(GetCurrentThreadId(), CloseShown, 0);
}

void PrepareScreen() {
    ParkPointer();
}

namespace {
// Thread timers, found by their id when they fire.
class Win32Ticker : public Ticker {
public:
    Win32Ticker(int intervalMs, std::function<void()> tick)
        : intervalMs_(intervalMs), tick_(std::move(tick)) {}
    ~Win32Ticker() override { Stop(); }
    void Start() override {
        if (id_)
            return;
        id_ = SetTimer(nullptr, 0, static_cast<UINT>(intervalMs_), Fired);
        Running()[id_] = this;
    }
    void Stop() override {
        if (!id_)
            return;
        KillTimer(nullptr, id_);
        Running().erase(id_);
        id_ = 0;
    }

private:
    static std::map<UINT_PTR, Win32Ticker*>& Running() {
        static std::map<UINT_PTR, Win32Ticker*> running;
        return running;
    }
    static void CALLBACK Fired(HWND, UINT, UINT_PTR id, DWORD) {
        const auto found = Running().find(id);
        if (found != Running().end())
            found->second->tick_();
    }

    int intervalMs_;
    std::function<void()> tick_;
    UINT_PTR id_ = 0;
};
} // namespace

std::unique_ptr<Ticker> MakeTicker(int intervalMs, std::function<void()> tick) {
    return std::make_unique<Win32Ticker>(intervalMs, std::move(tick));
}

} // namespace backend

void ProcessEvents() {
    ProcessMessages();
}

void LetTheApplicationIdle() {
    // The loop runs dry once the queue is empty: run it until it is.
    ProcessMessages();
    ui::Application->DoApplicationIdle();
}

} // namespace formtest
