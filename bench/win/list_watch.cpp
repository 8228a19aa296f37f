// Watches another program's window from outside, for the start-up benchmark:
// one long-running process, so that what it costs to look is the same for
// every program looked at and its own start is in no measurement. Commands
// come one a line on standard input, answers go one a line to standard
// output:
//
//   filled <window title>   waits until the window is shown and its upper list
//                           view has rows and has drawn them; answers
//                           "filled <rows>", or "timeout" after 60 seconds
//   close <window title>    asks the window to close; answers "closed", or
//                           "missing" when there is no such window
//
// Titles are UTF-8.

#include <windows.h>
// The headers below need the types of <windows.h>.
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::wstring Wide(const std::string& utf8) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

struct UpperList {
    HWND found = nullptr;
    LONG top = 0;
};

BOOL CALLBACK Collect(HWND window, LPARAM data) {
    auto* upper = reinterpret_cast<UpperList*>(data);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (lstrcmpiW(name, L"SysListView32") != 0 || !IsWindowVisible(window))
        return TRUE;
    RECT r;
    GetWindowRect(window, &r);
    if (!upper->found || r.top < upper->top)
        *upper = {window, r.top};
    return TRUE;
}

// The rows of the window's upper list once it is shown, has rows and has no
// part left to draw; 0 before.
//
// The row count is a message the list's own thread answers, which it does
// only between the events it handles: a program that fills its list before
// it first waits for input answers with every row. A part left to draw is
// known to the window system without asking the program.
int FilledRows(HWND top) {
    UpperList upper;
    EnumChildWindows(top, Collect, reinterpret_cast<LPARAM>(&upper));
    if (!upper.found)
        return 0;
    DWORD_PTR rows = 0;
    if (!SendMessageTimeoutW(upper.found, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &rows))
        return 0;
    if (rows == 0 || GetUpdateRect(upper.found, nullptr, FALSE))
        return 0;
    return static_cast<int>(rows);
}

struct Shown {
    const std::wstring* title;
    HWND found = nullptr;
};

BOOL CALLBACK FindShown(HWND window, LPARAM data) {
    auto* shown = reinterpret_cast<Shown*>(data);
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (IsWindowVisible(window) && *shown->title == text) {
        shown->found = window;
        return FALSE;
    }
    return TRUE;
}

// The shown top-level window titled exactly `title`: a program may keep
// hidden windows of the same title.
HWND ShownWindow(const std::wstring& title) {
    Shown shown{&title};
    EnumWindows(FindShown, reinterpret_cast<LPARAM>(&shown));
    return shown.found;
}

void Answer(const char* text, int number = -1) {
    if (number >= 0)
        std::printf("%s %d\n", text, number);
    else
        std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

int main() {
    char line[1024];
    while (std::fgets(line, sizeof line, stdin)) {
        std::string command = line;
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
            command.pop_back();
        const std::size_t space = command.find(' ');
        const std::string verb = command.substr(0, space);
        const std::wstring title =
            space == std::string::npos ? L"" : Wide(command.substr(space + 1));
        if (verb == "filled") {
            const DWORD start = GetTickCount();
            int rows = 0;
            while (GetTickCount() - start < 60000) {
                HWND top = ShownWindow(title);
                if (top && (rows = FilledRows(top)) > 0)
                    break;
                Sleep(1);
            }
            if (rows > 0)
                Answer("filled", rows);
            else
                Answer("timeout");
        } else if (verb == "close") {
            HWND top = ShownWindow(title);
            if (top) {
                PostMessageW(top, WM_CLOSE, 0, 0);
                Answer("closed");
            } else {
                Answer("missing");
            }
        } else {
            Answer("unknown");
        }
    }
    return 0;
}
