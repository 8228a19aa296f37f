#pragma once
// The shell's "open a document" call: the real ShellExecuteA on Windows, the
// desktop's default handler elsewhere.

#include <cstdint>

namespace platform {

using HWND = void*;
using HINSTANCE = void*;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

// Returns a value above 32 when the document was handed over, as on Windows.
HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile,
                        const char* lpParameters, const char* lpDirectory, int nShowCmd);

} // namespace platform
