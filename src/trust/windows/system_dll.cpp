#include "trust/windows/system_dll.h"

#include <string>

namespace trust::windows {

HMODULE SystemDll(const wchar_t* name) {
    // A Windows that predates LOAD_LIBRARY_SEARCH_SYSTEM32 (Vista, 7 without
    // its update) refuses the flag; there the system folder's full path
    // keeps the search from the program's folder, where wintrust.dll and
    // bcrypt.dll are no known DLLs.
    HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr || ::GetLastError() != ERROR_INVALID_PARAMETER)
        return module;
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    std::wstring path(folder, length);
    path += L'\\';
    path += name;
    return ::LoadLibraryW(path.c_str());
}

} // namespace trust::windows
