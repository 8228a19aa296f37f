// version.dll's three calls over our own PE reader, for systems without it.

#include "platform/version/version.h"

#include "platform/version/language.h"
#include "platform/version/pe_resource.h"
#include "platform/version/version_reader.h"
#include "platform/version/version_tree.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace platform {
namespace verinfo {

std::vector<std::byte> versionInfoFromSource(ByteSource& source, std::uint16_t userLanguage) {
    const auto resource = findVersionResource(source, userLanguage);
    if (resource.empty())
        return {};
    std::vector<std::byte> info(versionInfoSize(static_cast<std::uint32_t>(resource.size())));
    if (!buildVersionInfo(resource, info))
        return {};
    return info;
}

namespace {

// The last error version.dll would leave for a file that cannot be opened:
// Windows' codes for what the system said.
DWORD OpenError(int error) {
    switch (error) {
    case ENOENT:
        return kErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
        return kErrorPathNotFound;
    default:
        // Refused, or not a file at all (a folder, a device): Windows opens
        // neither for reading its resources.
        return kErrorAccessDenied;
    }
}

std::optional<FileSource> OpenFile(const char* path, ReadTrace* trace, DWORD& error) {
    if (path == nullptr) {
        error = kErrorInvalidParameter;
        return std::nullopt;
    }
    if (*path == '\0') {
        error = kErrorBadPathname;
        return std::nullopt;
    }
    errno = 0;
    auto file = FileSource::open(path, trace);
    if (!file)
        error = OpenError(errno);
    return file;
}

} // namespace

std::uint32_t fileVersionInfoSize(const char* path, std::uint16_t userLanguage, ReadTrace* trace,
                                  DWORD* error) {
    DWORD failure = kErrorSuccess;
    std::uint32_t size = 0;
    if (auto file = OpenFile(path, trace, failure)) {
        const auto resource = findVersionResource(*file, userLanguage);
        if (resource.empty())
            failure = kErrorResourceDataNotFound;
        else
            size = versionInfoSize(static_cast<std::uint32_t>(resource.size()));
    }
    if (error != nullptr)
        *error = failure;
    return size;
}

bool fileVersionInfo(const char* path, std::uint16_t userLanguage, std::span<std::byte> out,
                     ReadTrace* trace, DWORD* error) {
    DWORD failure = kErrorSuccess;
    if (auto file = OpenFile(path, trace, failure)) {
        const auto resource = findVersionResource(*file, userLanguage);
        if (resource.empty())
            failure = kErrorResourceDataNotFound;
        else if (!buildVersionInfo(resource, out))
            failure = kErrorInsufficientBuffer;
    }
    if (error != nullptr)
        *error = failure;
    return failure == kErrorSuccess;
}

} // namespace verinfo

// On Windows these names are version.dll's (version/windows/).
#ifndef _WIN32
namespace {
// Each thread's own, as the system's is.
thread_local DWORD lastError = kErrorSuccess;
} // namespace

DWORD GetLastError() {
    return lastError;
}

void SetLastError(DWORD error) {
    lastError = error;
}

DWORD GetFileVersionInfoSizeA(const char* lptstrFilename, DWORD* lpdwHandle) {
    if (lpdwHandle != nullptr)
        *lpdwHandle = 0;
    DWORD error = kErrorSuccess;
    const DWORD size =
        verinfo::fileVersionInfoSize(lptstrFilename, verinfo::userLanguage(), nullptr, &error);
    SetLastError(error);
    return size;
}

BOOL GetFileVersionInfoA(const char* lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen,
                         void* lpData) {
    if (lpData == nullptr || dwLen == 0) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    const std::span out(static_cast<std::byte*>(lpData), dwLen);
    DWORD error = kErrorSuccess;
    const bool filled =
        verinfo::fileVersionInfo(lptstrFilename, verinfo::userLanguage(), out, nullptr, &error);
    // version.dll's data call takes a NULL name for a path it cannot find.
    SetLastError(lptstrFilename == nullptr ? kErrorPathNotFound : error);
    if (filled)
        return 1;
    // A buffer left as it was could still hold a stale tree from an earlier
    // call; a zero root length makes every later query on it fail instead.
    std::fill_n(out.begin(), std::min<std::size_t>(out.size(), 2), std::byte{0});
    return 0;
}

BOOL VerQueryValueA(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen) {
    // A failed query leaves the pointer as it was and the length 0.
    if (puLen != nullptr)
        *puLen = 0;
    if (pBlock == nullptr || lplpBuffer == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    // The value is copied into the caller's own buffer, which version.dll's
    // interface hands in as read-only and writes all the same.
    const auto found = verinfo::queryValue(static_cast<std::byte*>(const_cast<void*>(pBlock)),
                                           lpSubBlock != nullptr ? lpSubBlock : "\\");
    if (!found) {
        SetLastError(kErrorResourceTypeNotFound);
        return 0;
    }
    *lplpBuffer = const_cast<std::byte*>(found->data);
    if (puLen != nullptr)
        *puLen = found->length;
    return 1;
}
#endif

} // namespace platform
