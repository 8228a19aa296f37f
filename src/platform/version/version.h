#pragma once
// The three queries of the Windows version library that the file-properties
// report is written against. On Windows they are the real version.dll; on other
// systems our own reader of PE version resources answers them with the same
// meaning, so the report code runs unchanged on either.

#include <cstdint>

namespace platform {

using DWORD = std::uint32_t;
using UINT = unsigned int;
using BOOL = int;

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

inline constexpr DWORD VS_FF_DEBUG = 0x01;
inline constexpr DWORD VS_FF_PRERELEASE = 0x02;
inline constexpr DWORD VS_FF_PATCHED = 0x04;
inline constexpr DWORD VS_FF_PRIVATEBUILD = 0x08;
inline constexpr DWORD VS_FF_INFOINFERRED = 0x10;
inline constexpr DWORD VS_FF_SPECIALBUILD = 0x20;

// The last errors the three calls leave, as Windows numbers them.
inline constexpr DWORD kErrorSuccess = 0;
inline constexpr DWORD kErrorFileNotFound = 2;
inline constexpr DWORD kErrorPathNotFound = 3;
inline constexpr DWORD kErrorAccessDenied = 5;
inline constexpr DWORD kErrorInvalidParameter = 87;
inline constexpr DWORD kErrorBadPathname = 161;
inline constexpr DWORD kErrorInsufficientBuffer = 122;
inline constexpr DWORD kErrorResourceDataNotFound = 1812;
inline constexpr DWORD kErrorResourceTypeNotFound = 1813;

// The calling thread's last error, which each of the three calls sets (0 on
// success for the two file calls; a query sets it only when it fails, as
// version.dll does). On Windows, the system's own.
DWORD GetLastError();
void SetLastError(DWORD error);

// 0 when the file has no version resource, is not a PE file or cannot be read.
DWORD GetFileVersionInfoSizeA(const char* lptstrFilename, DWORD* lpdwHandle);
BOOL GetFileVersionInfoA(const char* lptstrFilename, DWORD dwHandle, DWORD dwLen, void* lpData);
// A NULL sub-block is the root, as "\\" is. A failed query sets *puLen to 0
// and leaves *lplpBuffer as it was.
BOOL VerQueryValueA(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen);

} // namespace platform
