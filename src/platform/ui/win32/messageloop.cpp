#include "platform/ui/win32/messageloop.h"

#include "platform/ui/win32/window.h"

#include <deque>
#include <type_traits>
#include <utility>
#include <vector>

namespace ui::win32 {

namespace {

const wchar_t kPostClass[] = L"DrovikPost";
constexpr UINT kRunPosted = WM_APP + 1;

// What the loop keeps between messages.
struct LoopState {
    std::deque<std::function<void()>> posted;
    HWND postWindow = nullptr;
    std::function<void()> idle;
    // The modal windows that run now, the innermost last.
    std::vector<HWND> modals;
};

LoopState& Loop() {
    static LoopState loop;
    return loop;
}

LRESULT CALLBACK PostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRunPosted)
        return DefWindowProcW(window, message, wParam, lParam);
    // One message may carry several pieces of work; each runs once.
    auto& posted = Loop().posted;
    while (!posted.empty()) {
        std::function<void()> work = std::move(posted.front());
        posted.pop_front();
        work();
    }
    return 0;
}
static_assert(std::is_same_v<decltype(&PostProc), WNDPROC>);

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
    if (peer->PreviewKey(msg))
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

// Runs messages until `done` says so or the program quits. With `wait`, a
// queue that runs dry is the end of the user's last action: the idle handler
// runs and the loop waits for more; without, the run ends there.
void Pump(const std::function<bool()>& done, bool wait) {
    MSG msg;
    for (;;) {
        if (done())
            return;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!wait)
                return;
            if (Loop().idle)
                Loop().idle();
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

void CreatePostWindow() {
    WNDCLASSEXW post{};
    post.cbSize = sizeof(WNDCLASSEXW);
    post.lpfnWndProc = PostProc;
    post.hInstance = Instance();
    post.lpszClassName = kPostClass;
    RegisterClassExW(&post);
    Loop().postWindow = CreateWindowExW(0, kPostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        Instance(), nullptr);
}

void RunLoop(const std::function<bool()>& done) {
    Pump(done, true);
}

void ProcessMessages() {
    Pump([] { return false; }, false);
}

void RunModalLoop(HWND window, const std::function<bool()>& done) {
    Disabled disabled{window, {}};
    EnumThreadWindows(GetCurrentThreadId(), DisableOther, reinterpret_cast<LPARAM>(&disabled));
    Loop().modals.push_back(window);
    RunLoop(done);
    std::erase(Loop().modals, window);
    for (HWND other : disabled.windows)
        EnableWindow(other, TRUE);
}

HWND ActiveModalWindow() {
    const auto& modals = Loop().modals;
    return modals.empty() ? nullptr : modals.back();
}

void PostWork(std::function<void()> work) {
    Loop().posted.push_back(std::move(work));
    PostMessageW(Loop().postWindow, kRunPosted, 0, 0);
}

void SetIdleHandler(std::function<void()> idle) {
    Loop().idle = std::move(idle);
}

} // namespace ui::win32
