#pragma once
// The VS_VERSIONINFO block tree and the buffer that GetFileVersionInfoA fills.
//
// Each block is { WORD wLength; WORD wValueLength; WORD wType; WCHAR szKey[];
// padding to 4; value; padding to 4; children }, wValueLength counting WCHARs
// for text (wType 1) and bytes otherwise. Everything in it is untrusted: a
// block must lie inside its parent, and a value or key that runs past its
// block is cut at the block's end.
//
// Buffer layout, for a resource whose root block is L bytes long:
//   [0, L)                      the resource's bytes, unchanged
//   [align4(L), align4(L)+2L+4) the narrow-encoding (UTF-8) copy of every text
//                               value, the copy of the value stored at offset s
//                               placed at align4(L) + 2s
// VerQueryValueA hands out pointers into this buffer, so the copies are made
// once, when the buffer is filled, and a query never writes. A text value of n
// UTF-16 units at s needs at most 3n+1 bytes (NUL included), and the next
// value starts no earlier than s+2n+8 (a block header and an empty key lie
// between), so the copies never overlap and the last one ends by 2L+1.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::verinfo {

constexpr std::uint32_t align4(std::uint32_t offset) {
    return (offset + 3u) & ~3u;
}

// Bytes GetFileVersionInfoA needs for a resource whose root block is
// rootLength bytes long.
constexpr std::uint32_t versionInfoSize(std::uint16_t rootLength) {
    return align4(rootLength) + 2u * rootLength + 4u;
}

// Fills out from the raw resource (as findVersionResource returns it). False,
// with out untouched, when the root block is unusable or out is too small.
bool buildVersionInfo(std::span<const std::byte> resource, std::span<std::byte> out);

struct QueryResult {
    const std::byte* data = nullptr;
    std::uint32_t length = 0; // characters for text, bytes otherwise
};

// A VerQueryValueA path on a buffer filled by buildVersionInfo. The parts of
// the path are split on '\', empty parts skipped; a part names a child block
// by its key, compared with exact length and with ASCII letters folded to one
// case (the keys that occur are all ASCII). "\" is the root's
// VS_FIXEDFILEINFO, and fails unless the root holds a whole one.
std::optional<QueryResult> queryValue(const std::byte* versionInfo, std::string_view path);

// The UTF-8 copy of the text value whose UTF-16 units begin at valueOffset of
// a buffer filled by buildVersionInfo, as queryValue would give it for that
// value's block; nothing when no text value begins there. For a query answered
// elsewhere (version.dll's wide call) with a pointer into the same tree.
std::optional<QueryResult> narrowValueAt(const std::byte* versionInfo, std::uint32_t valueOffset);

// The children of the block a path names (as queryValue walks it), in the
// tree's order: each key in UTF-8 and each value as queryValue gives it for
// that child. Empty when the path names no block. Lets a caller list what a
// tree holds (its translations' string tables) without knowing the keys.
struct Child {
    std::string key;
    bool text = false;
    QueryResult value;
};
std::vector<Child> listChildren(const std::byte* versionInfo, std::string_view path);

} // namespace platform::verinfo
