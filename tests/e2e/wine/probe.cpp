// Reads a running program's windows from outside, as a Windows tester's tool
// would: the texts of its list views through their own messages (in memory
// lent inside the program, since a list view writes its answers there), and
// the texts of a window's static controls (a message box's message).
//
//   probe.exe rows <window title> <list number>    one line per row, cells joined by "|"
//   probe.exe texts <window title>                 the static texts, one a line
//   probe.exe edit <window title>                  the text of its edit box (a memo)
//   probe.exe selected <window title> <list number> the selected row's number, or -1
//
// Texts are printed as UTF-8. Exit status 2 when the window is not there.

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace {

std::string Utf8(const std::wstring& wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), utf8.data(),
                        size, nullptr, nullptr);
    return utf8;
}

struct Children {
    const wchar_t* windowClass;
    std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM data) {
    auto* children = reinterpret_cast<Children*>(data);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (lstrcmpiW(name, children->windowClass) == 0 && IsWindowVisible(window))
        children->found.push_back(window);
    return TRUE;
}
static_assert(std::is_same_v<decltype(&Collect), WNDENUMPROC>);

// The windows of a class inside `top`, top to bottom on the screen.
std::vector<HWND> ChildrenOf(HWND top, const wchar_t* windowClass) {
    Children children{windowClass, {}};
    EnumChildWindows(top, Collect, reinterpret_cast<LPARAM>(&children));
    std::vector<HWND>& found = children.found;
    auto y = [](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return r.top;
    };
    for (std::size_t i = 1; i < found.size(); ++i)
        for (std::size_t j = i; j > 0 && y(found[j]) < y(found[j - 1]); --j)
            std::swap(found[j], found[j - 1]);
    return found;
}

// A cell's text, asked of the list in memory of its own process.
std::wstring CellText(HWND list, HANDLE process, void* remote, int row, int column) {
    constexpr int kChars = 1024;
    LVITEMW item{};
    item.iSubItem = column;
    item.cchTextMax = kChars;
    item.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote) + sizeof(LVITEMW));
    WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
    const LRESULT length = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                        reinterpret_cast<LPARAM>(remote));
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    if (length > 0)
        ReadProcessMemory(process, item.pszText, text.data(), text.size() * sizeof(wchar_t),
                          nullptr);
    return text;
}

int Rows(HWND top, int number, bool selectedOnly) {
    const std::vector<HWND> lists = ChildrenOf(top, L"SysListView32");
    if (number < 0 || static_cast<std::size_t>(number) >= lists.size())
        return 2;
    HWND list = lists[static_cast<std::size_t>(number)];
    if (selectedOnly) {
        std::printf("%d\n", static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                          LVNI_SELECTED)));
        return 0;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process)
        return 3;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + 1024 * sizeof(wchar_t),
                                  MEM_COMMIT, PAGE_READWRITE);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        std::wstring line;
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                line += L"|";
            line += CellText(list, process, remote, row, column);
        }
        std::printf("%s\n", Utf8(line).c_str());
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return 0;
}

int Texts(HWND top, const wchar_t* windowClass) {
    for (HWND text : ChildrenOf(top, windowClass)) {
        // WM_GETTEXT crosses into the other process for these classes.
        std::wstring buffer(65536, L'\0');
        const LRESULT length = SendMessageW(text, WM_GETTEXT, buffer.size(),
                                            reinterpret_cast<LPARAM>(buffer.data()));
        buffer.resize(static_cast<std::size_t>(length));
        if (!buffer.empty())
            std::printf("%s\n", Utf8(buffer).c_str());
    }
    return 0;
}

} // namespace

// Wide arguments: a window title in Korean is no text of the ANSI code page.
int wmain(int argc, wchar_t** argv) {
    if (argc < 3)
        return 1;
    const std::wstring verb = argv[1];
    HWND top = FindWindowW(nullptr, argv[2]);
    if (!top)
        return 2;
    if (verb == L"texts")
        return Texts(top, L"Static");
    if (verb == L"edit")
        return Texts(top, L"Edit");
    if (argc < 4)
        return 1;
    return Rows(top, _wtoi(argv[3]), verb == L"selected");
}
