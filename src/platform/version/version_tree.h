#pragma once
// The VS_VERSIONINFO block tree and the buffer that GetFileVersionInfoA fills.
//
// Each block is { WORD wLength; WORD wValueLength; WORD wType; WCHAR szKey[];
// padding to 4; value; padding to 4; children }, wValueLength counting WCHARs
// for text (wType 1) and bytes otherwise. Everything in it is untrusted: a
// block must lie inside its parent, and a value or key that runs past its
// block is cut at the block's end.
//
// Buffer layout, as version.dll's, for a resource of N bytes whose root
// block is L bytes long (L <= N): [0, L) the tree, then room up to 2N+4 bytes
// in all. A query of a text value writes its narrow-encoding (UTF-8) copy
// into that room and hands out a pointer to it, as version.dll's narrow
// query does: the caller may have changed the tree since the buffer was
// filled (a block appended, the root grown), and the copy is of what the
// tree says now. The room a query uses is [L+4, 2L+4), L read from the
// buffer at each query, so a buffer of the size the size call gives always
// holds it, and so does a buffer grown by twice what the root grew.
//
// The copy of the text at offset s of the tree goes to L+4+s, or further
// back when it would run past the end: UTF-16 text of n units takes at most
// 3n+1 bytes in UTF-8, more than the 2n it took in the tree. Text that grows
// so (anything beyond ASCII) may thus overwrite the copy an earlier query
// handed out: a caller takes each text before it asks the next. ASCII copies
// fit where their UTF-16 was and never meet.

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

// Bytes GetFileVersionInfoA needs for a resource of resourceLength bytes,
// the size version.dll gives.
constexpr std::uint32_t versionInfoSize(std::uint32_t resourceLength) {
    return 2u * resourceLength + 4u;
}

// Fills out from the raw resource (as findVersionResource returns it): the
// tree, its root's length cut to what the resource holds, and zeros up to
// twice that plus 4. False, with out untouched, when the root block is
// unusable or out is too small for that.
bool buildVersionInfo(std::span<const std::byte> resource, std::span<std::byte> out);

struct QueryResult {
    const std::byte* data = nullptr;
    std::uint32_t length = 0; // characters for text, bytes otherwise
};

// A VerQueryValueA path on a buffer filled by buildVersionInfo. The parts of
// the path are split on '\', empty parts skipped; a part names a child block
// by its key, compared with exact length and with ASCII letters folded to one
// case (the keys that occur are all ASCII); of two children with one key, the
// first. "\" is the root's value (the VS_FIXEDFILEINFO) with the length
// it has, as version.dll gives it, and fails only when the root has none. A
// text value's copy is written as the layout above says.
std::optional<QueryResult> queryValue(std::byte* versionInfo, std::string_view path);

// The UTF-8 copy of the text value whose UTF-16 units begin at valueOffset of
// a buffer filled by buildVersionInfo, written as queryValue would write it
// for that value's block; nothing when no text value begins there. For a
// query answered elsewhere (version.dll's wide call) with a pointer into the
// same tree.
std::optional<QueryResult> narrowValueAt(std::byte* versionInfo, std::uint32_t valueOffset);

// The children of the block a path names (as queryValue walks it), in the
// tree's order: each key in UTF-8, and each value read as version.dll's wide
// query hands it out, as UTF-16 text up to its NUL (within the block),
// whether the block says text or binary: resource writers differ there, and
// a caller of the wide query reads the string all the same. Empty when the
// path names no block. Lets a caller list what a tree holds (its
// translations' string tables) without knowing the keys; it writes nothing.
struct Child {
    std::string key;
    bool text = false; // wType 1
    std::string value; // UTF-8
};
std::vector<Child> listChildren(const std::byte* versionInfo, std::string_view path);

} // namespace platform::verinfo
