// The form tests' input and windows on Win32: input posted to the windows as
// the system would deliver it, run through the program's own message loop;
// modal windows found as the back end's active modal window.

#include "../form_support.h"

#include "platform/ui/application.h"
#include "platform/ui/win32/backend.h"

#include <commctrl.h>

#include <chrono>
#include <deque>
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

// --- Modal windows --------------------------------------------------------------

std::deque<std::function<void(Modal&)>> answers;
UINT_PTR poller = 0;
HWND lastAnswered = nullptr;
std::size_t answersRun = 0;

std::string TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return ui::win32::Utf8(text);
}

BOOL CALLBACK CollectButtons(HWND child, LPARAM data) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    auto* modal = reinterpret_cast<Modal*>(data);
    if (lstrcmpiW(name, L"Button") == 0)
        modal->buttons.push_back(TextOf(child));
    else if (lstrcmpiW(name, L"Static") == 0 && GetWindowLongPtrW(child, GWLP_ID) == 0xFFFF)
        modal->text = TextOf(child);
    return TRUE;
}
static_assert(std::is_same_v<decltype(&CollectButtons), WNDENUMPROC>);

Modal Describe(HWND window) {
    Modal modal;
    modal.title = TextOf(window);
    modal.native = window;
    if (auto* peer = ui::win32::PeerOf(window))
        modal.form = dynamic_cast<ui::TForm*>(peer->Control());
    if (!modal.form)
        EnumChildWindows(window, CollectButtons, reinterpret_cast<LPARAM>(&modal));
    return modal;
}

// The window as a failure names it: its title, and a message box's message.
std::string Described(HWND window) {
    const Modal modal = Describe(window);
    std::string text = "\"" + modal.title + "\"";
    if (!modal.text.empty())
        text += " saying \"" + modal.text + "\"";
    return text;
}

void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD) {
    HWND modal = ui::win32::ActiveModalWindow();
    if (!modal || modal == lastAnswered || answers.empty() || !IsWindowVisible(modal))
        return;
    lastAnswered = modal;
    auto answer = std::move(answers.front());
    answers.pop_front();
    ++answersRun;
    Modal described = Describe(modal);
    answer(described);
}
static_assert(std::is_same_v<decltype(&Poll), TIMERPROC>);

int patienceMs = kDefaultModalPatienceMs;
HWND waiting = nullptr;
std::chrono::steady_clock::time_point waitingSince;

void CALLBACK Watch(HWND, UINT, UINT_PTR, DWORD) {
    HWND modal = ui::win32::ActiveModalWindow();
    if (!modal) {
        waiting = nullptr;
        return;
    }
    if (modal != waiting) {
        waiting = modal;
        waitingSince = std::chrono::steady_clock::now();
        return;
    }
    if (std::chrono::steady_clock::now() - waitingSince < std::chrono::milliseconds(patienceMs))
        return;
    waiting = nullptr;
    ADD_FAILURE() << "the modal window " << Described(modal) << " was not answered within "
                  << patienceMs << " ms; closing it";
    PostMessageW(modal, WM_CLOSE, 0, 0);
}
static_assert(std::is_same_v<decltype(&Watch), TIMERPROC>);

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

class WindowGuard : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        CloseLeftWindows();
        SetModalPatience(kDefaultModalPatienceMs);
    }
};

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

void HoldKey(ui::TWinControl* target, int key, int repeats, const std::function<void()>& whileHeld) {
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

bool ModalWindowOpen() {
    return ui::win32::ActiveModalWindow() != nullptr;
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

void OnNextModal(std::function<void(Modal&)> answer) {
    if (!poller)
        poller = SetTimer(nullptr, 0, 5, Poll);
    lastAnswered = nullptr;
    answers.push_back(std::move(answer));
}

void ExpectNoPendingAnswers() {
    EXPECT_TRUE(answers.empty()) << answers.size() << " expected modal window(s) never shown";
    answers.clear();
}

void ExpectNoModal(const std::function<void()>& action, const std::string& what) {
    const std::size_t before = answersRun + answers.size();
    OnNextModal([what](Modal& modal) {
        ADD_FAILURE() << what << ": opened " << modal.title;
        CloseModal(modal);
    });
    action();
    ProcessEvents();
    // The guard is the answer queued last; it is still there unless it ran.
    if (answersRun + answers.size() > before && !answers.empty())
        answers.pop_back();
}

void PressButton(Modal& modal, const std::string& caption) {
    auto* window = static_cast<HWND>(modal.native);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        if (lstrcmpiW(name, L"Button") == 0 && TextOf(child) == caption) {
            SendMessageW(child, BM_CLICK, 0, 0);
            return;
        }
    }
    ADD_FAILURE() << "no button " << caption << " on " << modal.title;
}

void KeyOnModal(Modal& modal, int key, unsigned mods) {
    auto* window = static_cast<HWND>(modal.native);
    HWND focus = GetFocus();
    if (!focus || (focus != window && !IsChild(window, focus)))
        focus = window;
    HoldModifiers(mods);
    PostKey(focus, key, mods, false);
    PostKey(focus, key, mods, true);
    ProcessMessages();
    HoldModifiers(kNoMod);
}

void CloseModal(Modal& modal) {
    PostMessageW(static_cast<HWND>(modal.native), WM_CLOSE, 0, 0);
}

void CloseWindow(ui::TForm* form) {
    PostMessageW(Handle(form), WM_CLOSE, 0, 0);
    ProcessMessages();
}

void SetModalPatience(int milliseconds) {
    patienceMs = milliseconds;
}

void CloseLeftWindows() {
    ExpectNoPendingAnswers();
    for (int round = 0; round < 10; ++round) {
        HWND modal = ui::win32::ActiveModalWindow();
        if (!modal)
            break;
        ADD_FAILURE() << "the modal window " << Described(modal) << " was left open";
        PostMessageW(modal, WM_CLOSE, 0, 0);
        ProcessEvents();
    }
    if (MainForm)
        ReleaseMainForm();
    // Every other window of the forms still shown is closed as its close box
    // closes it.
    EnumThreadWindows(GetCurrentThreadId(), CloseShown, 0);
    ProcessEvents();
    waiting = nullptr;
}

void InstallWindowGuard() {
    ParkPointer();
    SetTimer(nullptr, 0, 50, Watch);
    ::testing::UnitTest::GetInstance()->listeners().Append(new WindowGuard);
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
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(3 * GetDoubleClickTime());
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
        // The shell opens a host name without a scheme as a web page.
        const std::string address =
            file.find("://") == std::string::npos ? "http://" + file : file;
        owners.push_back(owner);
        opened.push_back(address);
        if (onOpen)
            onOpen(address);
    });
}

UrlCatcher::~UrlCatcher() {
    platform::SetShellHandler({});
}

void ProcessEvents() {
    ProcessMessages();
}

void LetTheApplicationIdle() {
    // The loop runs dry once the queue is empty: run it until it is.
    ProcessMessages();
    ui::Application->DoApplicationIdle();
}

} // namespace formtest
