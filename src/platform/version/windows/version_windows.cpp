// The version-library queries on Windows: the real version.dll, asked through
// its wide (UTF-16) calls, with paths and texts in the program's narrow
// encoding, UTF-8, whatever the ANSI code page.
//
// The buffer the program gets holds the version data as GetFileVersionInfoW
// gives it, laid out as version_tree.h describes, in the size the system
// gives. VerQueryValueA finds the value with VerQueryValueW and writes its
// UTF-8 copy into the room after the tree, as the system's narrow call
// writes its own: the text lives in the caller's buffer.

#include "platform/version/version.h"

#include "common/wide_text.h"
#include "platform/version/version_tree.h"

// After our header on purpose: <windows.h> defines the VS_FF_ flags as macros,
// which would rewrite its declarations.
#include "common/windows_api.h"
// <winver.h> needs the types of <windows.h>.
#include <winver.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

static_assert(sizeof(VS_FIXEDFILEINFO) == sizeof(::VS_FIXEDFILEINFO));
static_assert(sizeof(DWORD) == sizeof(::DWORD));

namespace {

std::wstring Wide(const char* utf8) {
    return common::WideFromUtf8(utf8);
}

BOOL Refuse(std::span<std::byte> out) {
    // A buffer left as it was could still hold a tree from an earlier call;
    // a zero root length makes every later query on it fail instead.
    std::fill_n(out.begin(), std::min<std::size_t>(out.size(), 2), std::byte{0});
    return 0;
}

} // namespace

DWORD GetFileVersionInfoSizeA(const char* lptstrFilename, DWORD* lpdwHandle) {
    if (lpdwHandle != nullptr)
        *lpdwHandle = 0;
    if (lptstrFilename == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ::DWORD handle = 0;
    const ::DWORD size = ::GetFileVersionInfoSizeW(Wide(lptstrFilename).c_str(), &handle);
    if (lpdwHandle != nullptr)
        *lpdwHandle = handle;
    // The system's size already holds twice the tree and 4 bytes, the room
    // our copies need.
    return size;
}

BOOL GetFileVersionInfoA(const char* lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen, void* lpData) {
    if (lpData == nullptr || dwLen == 0) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::span out(static_cast<std::byte*>(lpData), dwLen);
    if (lptstrFilename == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return Refuse(out);
    }
    const std::wstring path = Wide(lptstrFilename);
    ::DWORD handle = 0;
    const ::DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return Refuse(out);
    // The wide data goes to a buffer of its own: the system may use the room
    // after the tree, where our copies go.
    std::vector<std::byte> wide(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, wide.data()))
        return Refuse(out);
    // The system's size is twice the resource and 4 bytes: the tree is read
    // as far as the resource goes, whatever its root claims.
    if (!verinfo::buildVersionInfo(std::span(wide).first(size >= 4 ? (size - 4) / 2 : 0), out)) {
        ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return Refuse(out);
    }
    return 1;
}

DWORD GetLastError() {
    return ::GetLastError();
}

void SetLastError(DWORD error) {
    ::SetLastError(error);
}

BOOL VerQueryValueA(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen) {
    if (puLen != nullptr)
        *puLen = 0;
    if (pBlock == nullptr || lplpBuffer == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A buffer that GetFileVersionInfoA refused has a root length of zero; the
    // system would read a block header there all the same.
    const auto* root = static_cast<const unsigned char*>(pBlock);
    if ((root[0] | root[1] << 8) < 6) {
        ::SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    void* found = nullptr;
    ::UINT length = 0;
    // A NULL sub-block is the root, as the narrow call takes it.
    if (!::VerQueryValueW(pBlock, Wide(lpSubBlock != nullptr ? lpSubBlock : "\\").c_str(), &found,
                          &length) ||
        found == nullptr)
        return 0;
    // The copy goes into the caller's buffer, which the system's narrow call
    // writes too.
    auto* block = static_cast<std::byte*>(const_cast<void*>(pBlock));
    const auto at = reinterpret_cast<std::uintptr_t>(found);
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    // A text value's UTF-16 gives way to its copy; anything else, the fixed
    // part and binary values, is handed out as the system found it. The
    // length stays the system's: characters for text, bytes otherwise.
    if (at >= begin && at - begin <= 0xFFFF) {
        if (const auto text =
                verinfo::narrowValueAt(block, static_cast<std::uint32_t>(at - begin))) {
            found = const_cast<std::byte*>(text->data);
        }
    }
    *lplpBuffer = found;
    if (puLen != nullptr)
        *puLen = length;
    return 1;
}

} // namespace platform
