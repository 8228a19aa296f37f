// The shell's "open a document" call on Windows: the real ShellExecuteA.

#include "platform/shell/shell.h"

// After our header on purpose: <windows.h> defines the SW_ values as macros,
// which would rewrite its declarations.
#include "common/windows_api.h"
// <shellapi.h> needs the types of <windows.h>.
#include <shellapi.h>

namespace platform {

HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile,
                        const char* lpParameters, const char* lpDirectory, int nShowCmd) {
    return ::ShellExecuteA(reinterpret_cast<::HWND>(hwnd), lpOperation, lpFile, lpParameters,
                           lpDirectory, nShowCmd);
}

} // namespace platform
