// The shell's "open a document" call on Windows: the real ShellExecuteA.

#include "platform/shell/shell.h"

// After our header on purpose: <windows.h> defines the SW_ values as macros,
// which would rewrite its declarations.
#include "common/windows_api.h"
// <shellapi.h> needs the types of <windows.h>.
#include <shellapi.h>

namespace platform {

namespace {
std::function<void(HWND, const std::string&)>& Handler() {
    static std::function<void(HWND, const std::string&)> handler;
    return handler;
}
} // namespace

void SetShellHandler(std::function<void(HWND owner, const std::string& file)> handler) {
    Handler() = std::move(handler);
}

HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile,
                        const char* lpParameters, const char* lpDirectory, int nShowCmd) {
    if (Handler()) {
        Handler()(hwnd, lpFile ? lpFile : "");
        return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(33));
    }
    return ::ShellExecuteA(reinterpret_cast<::HWND>(hwnd), lpOperation, lpFile, lpParameters,
                           lpDirectory, nShowCmd);
}

} // namespace platform
