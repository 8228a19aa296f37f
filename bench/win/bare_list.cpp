// The floor of the Windows program's start-up: what showing the same process
// list costs with nothing between the program and the system. One window,
// one list view in report style with the main form's process columns, filled
// once from a ToolHelp snapshot with the same texts, before the window is
// shown; then the message loop until the window is closed.
//
//   bare_list.exe        (window title "Bare Process List")

#include <windows.h>
// The headers below need the types of <windows.h>.
#include <commctrl.h>
#include <tlhelp32.h>

#include "plain_window.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        HWND list = GetWindow(window, GW_CHILD);
        if (list)
            MoveWindow(list, 0, 0, LOWORD(lParam), HIWORD(lParam) / 2, TRUE); // the upper list
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void AddColumn(HWND list, int index, const wchar_t* caption, int width, int format) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<wchar_t*>(caption);
    column.iSubItem = index;
    ListView_InsertColumn(list, index, &column);
}

void SetCell(HWND list, int row, int column, const wchar_t* text) {
    ListView_SetItemText(list, row, column, const_cast<wchar_t*>(text));
}

void Fill(HWND list) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    int row = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry), ++row) {
        // The name and the folder of the file, as the program splits them.
        const std::wstring path = entry.szExeFile;
        const std::size_t slash = path.find_last_of(L"\\/");
        const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
        const std::wstring folder = slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<wchar_t*>(name.c_str());
        ListView_InsertItem(list, &item);
        wchar_t cell[32];
        std::swprintf(cell, 32, L"%08X", static_cast<unsigned>(entry.th32ProcessID));
        SetCell(list, row, 1, cell);
        std::swprintf(cell, 32, L"%08X", static_cast<unsigned>(entry.th32ParentProcessID));
        SetCell(list, row, 2, cell);
        std::swprintf(cell, 32, L"%08X", static_cast<unsigned>(entry.th32DefaultHeapID));
        SetCell(list, row, 3, cell);
        std::swprintf(cell, 32, L"%lu", static_cast<unsigned long>(entry.cntThreads));
        SetCell(list, row, 4, cell);
        std::swprintf(cell, 32, L"%ld", static_cast<long>(entry.pcPriClassBase));
        SetCell(list, row, 5, cell);
        std::swprintf(cell, 32, L"%lu", static_cast<unsigned long>(entry.cntUsage));
        SetCell(list, row, 6, cell);
        SetCell(list, row, 7, folder.c_str());
    }
    CloseHandle(snapshot);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);

    benchwin::RegisterPlainWindowClass(instance, L"BareProcessList", WindowProc);

    // The main form's size and place: the same area to draw.
    HWND window = CreateWindowExW(0, L"BareProcessList", L"Bare Process List", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 677, 454, nullptr, nullptr,
                                  instance, nullptr);
    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT |
                                    LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                                0, 0, 677, 200, window, nullptr, instance, nullptr);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    AddColumn(list, 0, L"\uC774\uB984", 120, LVCFMT_LEFT); // the program's Korean "name"
    AddColumn(list, 1, L"Process ID", 70, LVCFMT_LEFT);
    AddColumn(list, 2, L"Parent ID", 70, LVCFMT_LEFT);
    AddColumn(list, 3, L"Def. Heap", 70, LVCFMT_LEFT);
    AddColumn(list, 4, L"Thread", 50, LVCFMT_RIGHT);
    AddColumn(list, 5, L"Priority", 50, LVCFMT_RIGHT);
    AddColumn(list, 6, L"Usage", 50, LVCFMT_RIGHT);
    AddColumn(list, 7, L"Path", 170, LVCFMT_LEFT);
    Fill(list);

    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
