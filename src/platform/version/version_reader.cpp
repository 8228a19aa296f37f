// version.dll's three calls over our own PE reader, for systems without it.

#include "platform/version/version.h"

#include "platform/version/language.h"
#include "platform/version/pe_resource.h"
#include "platform/version/version_reader.h"
#include "platform/version/version_tree.h"

#include <algorithm>

namespace platform {
namespace verinfo {

std::vector<std::byte> versionInfoFromSource(ByteSource& source, std::uint16_t userLanguage) {
    const auto resource = findVersionResource(source, userLanguage);
    if (resource.empty())
        return {};
    std::vector<std::byte> info(versionInfoSize(static_cast<std::uint16_t>(resource.size())));
    if (!buildVersionInfo(resource, info))
        return {};
    return info;
}

std::uint32_t fileVersionInfoSize(const char* path, std::uint16_t userLanguage, ReadTrace* trace) {
    auto file = FileSource::open(path, trace);
    if (!file)
        return 0;
    const auto resource = findVersionResource(*file, userLanguage);
    if (resource.empty())
        return 0;
    return versionInfoSize(static_cast<std::uint16_t>(resource.size()));
}

bool fileVersionInfo(const char* path, std::uint16_t userLanguage, std::span<std::byte> out,
                     ReadTrace* trace) {
    auto file = FileSource::open(path, trace);
    if (!file)
        return false;
    const auto resource = findVersionResource(*file, userLanguage);
    return !resource.empty() && buildVersionInfo(resource, out);
}

} // namespace verinfo

// On Windows these names are version.dll's (version/windows/).
#ifndef _WIN32
DWORD GetFileVersionInfoSizeA(const char* lptstrFilename, DWORD* lpdwHandle) {
    if (lpdwHandle != nullptr)
        *lpdwHandle = 0;
    return verinfo::fileVersionInfoSize(lptstrFilename, verinfo::userLanguage());
}

BOOL GetFileVersionInfoA(const char* lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen,
                         void* lpData) {
    if (lpData == nullptr || dwLen == 0)
        return 0;
    const std::span out(static_cast<std::byte*>(lpData), dwLen);
    if (verinfo::fileVersionInfo(lptstrFilename, verinfo::userLanguage(), out))
        return 1;
    // A buffer left as it was could still hold a stale tree from an earlier
    // call; a zero root length makes every later query on it fail instead.
    std::fill_n(out.begin(), std::min<std::size_t>(out.size(), 2), std::byte{0});
    return 0;
}

BOOL VerQueryValueA(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen) {
    if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr)
        return 0;
    const auto found = verinfo::queryValue(static_cast<const std::byte*>(pBlock), lpSubBlock);
    if (!found)
        return 0;
    // The value lives in the caller's own buffer, which version.dll's
    // interface hands back as writable.
    *lplpBuffer = const_cast<std::byte*>(found->data);
    if (puLen != nullptr)
        *puLen = found->length;
    return 1;
}
#endif

} // namespace platform
