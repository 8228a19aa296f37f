// The version-library queries on Windows: the real version.dll.

#include "platform/version/version.h"

// After our header on purpose: <windows.h> defines the VS_FF_ flags as macros,
// which would rewrite its declarations.
#include "common/windows_api.h"
// <winver.h> needs the types of <windows.h>.
#include <winver.h>

namespace platform {

static_assert(sizeof(VS_FIXEDFILEINFO) == sizeof(::VS_FIXEDFILEINFO));
static_assert(sizeof(DWORD) == sizeof(::DWORD));

DWORD GetFileVersionInfoSizeA(const char* lptstrFilename, DWORD* lpdwHandle) {
    ::DWORD handle = 0;
    const ::DWORD size = ::GetFileVersionInfoSizeA(lptstrFilename, &handle);
    if (lpdwHandle != nullptr)
        *lpdwHandle = handle;
    return size;
}

BOOL GetFileVersionInfoA(const char* lptstrFilename, DWORD dwHandle, DWORD dwLen, void* lpData) {
    return ::GetFileVersionInfoA(lptstrFilename, dwHandle, dwLen, lpData);
}

BOOL VerQueryValueA(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen) {
    return ::VerQueryValueA(pBlock, lpSubBlock, lplpBuffer, puLen);
}

} // namespace platform
