// The shell's "open a document" call on Windows: the real ShellExecuteW, with
// the program's UTF-8 texts converted at the call.

#include "platform/shell/shell.h"

#include "common/wide_text.h"

// After our header on purpose: <windows.h> defines the SW_ values as macros,
// which would rewrite its declarations.
#include "common/windows_api.h"
// <shellapi.h> needs the types of <windows.h>.
#include <shellapi.h>

#include <optional>
#include <string>

namespace platform {

namespace {
std::function<void(HWND, const std::string&)>& Handler() {
    static std::function<void(HWND, const std::string&)> handler;
    return handler;
}

// A missing text stays missing: null and "" mean different things to the shell.
class WideArgument {
public:
    explicit WideArgument(const char* utf8) {
        if (utf8 != nullptr)
            text_ = common::WideFromUtf8(utf8);
    }
    const wchar_t* get() const { return text_ ? text_->c_str() : nullptr; }

private:
    std::optional<std::wstring> text_;
};

// shell32 is loaded when a document is first opened, not at every start: it
// brings shlwapi and shcore with it, and under Wine the three cost a start a
// good part of its time and memory, for a call most runs never make.
using ShellExecuteWFn = decltype(&::ShellExecuteW);

ShellExecuteWFn ShellExecuteWEntry() {
    static const ShellExecuteWFn entry = []() -> ShellExecuteWFn {
        // From the system's folder only, never from the program's or the
        // current one. A Windows that predates the flag refuses it; there
        // shell32, one of the system's known DLLs, comes from that folder
        // by its name alone.
        ::HMODULE shell = ::LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (shell == nullptr && ::GetLastError() == ERROR_INVALID_PARAMETER)
            shell = ::LoadLibraryW(L"shell32.dll");
        if (shell == nullptr)
            return nullptr;
        return common::ProcAddress<ShellExecuteWFn>(shell, "ShellExecuteW");
    }();
    return entry;
}

} // namespace

std::string ProgramFolder() {
    // A path longer than MAX_PATH comes back cut to the buffer: a larger one then.
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (length == 0)
            return {};
        if (length < file.size()) {
            file.resize(length);
            break;
        }
        if (file.size() >= 32768)
            return {};
        file.resize(file.size() * 2);
    }
    const std::size_t separator = file.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return {};
    file.resize(separator);
    return common::Utf8FromWide(file);
}

bool FileExists(const std::string& path) {
    if (path.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(common::WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string LocalDocument(const std::string& path) {
    return path;
}

void SetShellHandler(std::function<void(HWND owner, const std::string& file)> handler) {
    Handler() = std::move(handler);
}

HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile,
                        const char* lpParameters, const char* lpDirectory, int nShowCmd) {
    if (Handler()) {
        Handler()(hwnd, lpFile ? lpFile : "");
        return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(33));
    }
    const WideArgument operation(lpOperation), file(lpFile), parameters(lpParameters),
        directory(lpDirectory);
    const ShellExecuteWFn shellExecute = ShellExecuteWEntry();
    if (shellExecute == nullptr)
        return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(SE_ERR_DLLNOTFOUND));
    return shellExecute(reinterpret_cast<::HWND>(hwnd), operation.get(), file.get(),
                        parameters.get(), directory.get(), nShowCmd);
}

} // namespace platform
