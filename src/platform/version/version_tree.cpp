#include "platform/version/version_tree.h"

#include "common/byte_view.h"
#include "platform/version/version.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::verinfo {

using common::ByteView;

namespace {

constexpr std::uint32_t kBlockHeaderSize = 6;
constexpr std::uint16_t kTextType = 1;
// Real trees are four levels deep (root, StringFileInfo, string table,
// string); the limit only keeps a crafted one from recursing without end.
constexpr std::size_t kMaxDepth = 8;

struct Block {
    std::uint32_t end = 0;
    std::uint16_t type = 0;
    bool keyTerminated = false;
    std::uint32_t keyBegin = 0; // UTF-16LE key, its NUL excluded
    std::uint32_t keyEnd = 0;
    std::uint32_t valueBegin = 0;
    std::uint32_t valueEnd = 0;
    std::uint32_t childrenBegin = 0;

    bool isText() const { return type == kTextType; }
};

// The length of the block at begin, or 0 when no block lies there within
// [begin, limit) of tree. A plain number rather than an optional: it is asked
// for every sibling a query passes, and GCC returns a small optional through
// memory in a way that stalls the load that follows.
std::uint32_t blockLength(ByteView tree, std::uint32_t begin, std::uint32_t limit) {
    if (limit > tree.size() || begin > limit || limit - begin < kBlockHeaderSize)
        return 0;
    const std::uint32_t length = std::to_integer<std::uint32_t>(tree.data()[begin]) |
                                 std::to_integer<std::uint32_t>(tree.data()[begin + 1]) << 8;
    if (length < kBlockHeaderSize || length > limit - begin)
        return 0;
    return length;
}

// Fills block for the block of the given length at begin, whose key ends
// at keyEnd: at its NUL when keyTerminated, else at the block's end.
void describeBlock(ByteView tree, std::uint32_t begin, std::uint32_t length, std::uint32_t keyEnd,
                   bool keyTerminated, Block& block) {
    block = Block{};
    block.end = begin + length;
    const std::uint16_t valueLength = *tree.u16(begin + 2);
    block.type = *tree.u16(begin + 4);
    block.keyBegin = begin + kBlockHeaderSize;
    block.keyEnd = keyEnd;
    block.keyTerminated = keyTerminated;
    if (!keyTerminated) {
        block.valueBegin = block.valueEnd = block.childrenBegin = block.end;
        return;
    }

    block.valueBegin = std::min(align4(keyEnd + 2), block.end);
    const std::uint32_t room = block.end - block.valueBegin;
    std::uint32_t valueBytes = block.isText() ? 2u * valueLength : valueLength;
    valueBytes = std::min(valueBytes, room);
    if (block.isText())
        valueBytes &= ~1u; // whole characters only
    block.valueEnd = block.valueBegin + valueBytes;
    block.childrenBegin = std::min(align4(block.valueEnd), block.end);
}

// The block at begin, which must lie within [begin, limit) of tree. A block
// whose key has no terminating NUL is kept (its length still leads to the
// next sibling) but has no value, no children and matches no path. Filled
// in place, for the same reason as blockLength's plain number.
bool parseBlock(ByteView tree, std::uint32_t begin, std::uint32_t limit, Block& block) {
    const std::uint32_t length = blockLength(tree, begin, limit);
    if (length == 0)
        return false;
    // The search for the NUL looks at the bytes directly: the block, and with
    // it the key, lies inside the tree, as blockLength checked.
    const std::byte* bytes = tree.data();
    const std::uint32_t end = begin + length;
    std::uint32_t at = begin + kBlockHeaderSize;
    bool terminated = false;
    for (; end - at >= 2; at += 2) {
        if (bytes[at] == std::byte{0} && bytes[at + 1] == std::byte{0}) {
            terminated = true;
            break;
        }
    }
    describeBlock(tree, begin, length, at, terminated, block);
    return true;
}

// Calls visit(child) for each child in order until visit returns false.
template <typename Visit> void forEachChild(ByteView tree, const Block& parent, Visit visit) {
    std::uint32_t at = parent.childrenBegin;
    Block child;
    while (parseBlock(tree, at, parent.end, child)) {
        if (!visit(child))
            return;
        at = std::min(align4(child.end), parent.end); // each child is at least a header long
    }
}

// Decodes UTF-16LE in [begin, end), calling emit(code point) for each
// character; stops early when emit returns false. Unpaired surrogates become
// U+FFFD.
template <typename Emit>
void decodeUtf16(ByteView tree, std::uint32_t begin, std::uint32_t end, Emit emit) {
    // One check for the range, then the units straight from the bytes: every
    // text value passes through here when the buffer is filled.
    if (end > tree.size())
        return;
    const std::byte* bytes = tree.data();
    auto unitAt = [bytes](std::uint32_t at) {
        return static_cast<char32_t>(std::to_integer<unsigned>(bytes[at]) |
                                     std::to_integer<unsigned>(bytes[at + 1]) << 8);
    };
    for (std::uint32_t at = begin; at < end && end - at >= 2;) {
        char32_t unit = unitAt(at);
        at += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF && end - at >= 2) {
            const char32_t low = unitAt(at);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            unit = 0xFFFD;
        if (!emit(unit))
            return;
    }
}

std::size_t encodeUtf8(char32_t c, std::array<char, 4>& out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool keyEquals(ByteView tree, const Block& block, std::string_view part) {
    if (!block.keyTerminated)
        return false;
    // Each UTF-16 unit gives at least one byte of UTF-8, and only an ASCII
    // unit gives exactly one: a key of more units than the part has bytes
    // cannot match, and one of as many matches only unit by unit in ASCII.
    // Real keys and paths are ASCII, so the decoding below is seldom needed.
    const std::uint32_t units = (block.keyEnd - block.keyBegin) / 2;
    if (units > part.size())
        return false;
    if (units == part.size()) {
        const std::byte* key = tree.data() + block.keyBegin;
        for (std::uint32_t i = 0; i < units; ++i) {
            const unsigned unit = std::to_integer<unsigned>(key[2 * i]) |
                                  std::to_integer<unsigned>(key[2 * i + 1]) << 8;
            if (unit >= 0x80 || foldAscii(static_cast<char>(unit)) != foldAscii(part[i]))
                return false;
        }
        return true;
    }
    std::size_t matched = 0;
    bool equal = true;
    decodeUtf16(tree, block.keyBegin, block.keyEnd, [&](char32_t c) {
        std::array<char, 4> bytes{};
        const std::size_t n = encodeUtf8(c, bytes);
        for (std::size_t i = 0; i < n; ++i) {
            if (matched == part.size() || foldAscii(part[matched]) != foldAscii(bytes[i])) {
                equal = false;
                return false;
            }
            ++matched;
        }
        return true;
    });
    return equal && matched == part.size();
}

// Whether the key of the block at begin, which ends at end, is the path part
// exactly as keyEquals would judge it, for a part made only of ASCII
// characters other than NUL, whose key can match only unit by unit. It looks
// at no more of the key than it takes to tell, so passing over the siblings
// before the wanted block costs little more than their lengths.
bool asciiKeyIs(ByteView tree, std::uint32_t begin, std::uint32_t end, std::string_view part) {
    const std::byte* key = tree.data() + begin + kBlockHeaderSize;
    const std::uint64_t room = (end - begin - kBlockHeaderSize) / 2; // whole units in the block
    if (room < part.size() + 1)
        return false;
    for (std::size_t i = 0; i <= part.size(); ++i) {
        const unsigned unit =
            std::to_integer<unsigned>(key[2 * i]) | std::to_integer<unsigned>(key[2 * i + 1]) << 8;
        if (i == part.size())
            return unit == 0;
        // Keys are nearly always asked for as they are spelt; folding is for the rest.
        if (unit != static_cast<unsigned char>(part[i]) &&
            (unit >= 0x80 || foldAscii(static_cast<char>(unit)) != foldAscii(part[i])))
            return false;
    }
    return false;
}

// Fills found with the first child of parent whose key is part.
bool findChild(ByteView tree, const Block& parent, std::string_view part, Block& found) {
    const bool ascii = std::all_of(part.begin(), part.end(), [](char c) {
        return c > 0 && static_cast<unsigned char>(c) < 0x80;
    });
    std::uint32_t at = parent.childrenBegin;
    while (const std::uint32_t length = blockLength(tree, at, parent.end)) {
        if (ascii) {
            if (asciiKeyIs(tree, at, at + length, part)) {
                const auto keyEnd =
                    static_cast<std::uint32_t>(at + kBlockHeaderSize + 2 * part.size());
                describeBlock(tree, at, length, keyEnd, true, found);
                return true;
            }
        } else if (parseBlock(tree, at, parent.end, found) && keyEquals(tree, found, part)) {
            return true;
        }
        at = std::min(align4(at + length), parent.end); // each child is at least a header long
    }
    return false;
}

// The UTF-8 of a text value up to its first NUL, written where the layout
// puts the copy of the text at the block's value, inside [room, limit) of
// the buffer; whole characters only, and always a NUL.
QueryResult writeNarrowCopy(ByteView tree, const Block& block, std::byte* buffer,
                            std::uint32_t room, std::uint32_t limit) {
    const std::uint32_t length = (block.valueEnd - block.valueBegin) / 2;
    std::array<char, 4> bytes{};
    // Written in one pass where the layout puts it first; only a text that
    // grew too long for the room behind that place (beyond ASCII, near the
    // end of the tree) is measured and moved back.
    auto writeAt = [&](std::uint32_t at) {
        const std::uint32_t space = limit - at;
        if (space == 0) // not even the NUL fits
            return false;
        std::byte* out = buffer + at;
        std::uint32_t written = 0;
        bool whole = true;
        decodeUtf16(tree, block.valueBegin, block.valueEnd, [&](char32_t c) {
            if (c == 0)
                return false;
            const std::size_t n = encodeUtf8(c, bytes);
            if (written + n + 1 > space) {
                whole = false;
                return false;
            }
            std::memcpy(out + written, bytes.data(), n);
            written += static_cast<std::uint32_t>(n);
            return true;
        });
        out[written] = std::byte{0};
        return whole;
    };
    const std::uint32_t first = room + block.valueBegin;
    if (writeAt(first))
        return QueryResult{buffer + first, length};
    std::uint32_t needed = 1; // the UTF-8 and its NUL
    decodeUtf16(tree, block.valueBegin, block.valueEnd, [&](char32_t c) {
        if (c == 0)
            return false;
        needed += static_cast<std::uint32_t>(encodeUtf8(c, bytes));
        return true;
    });
    const std::uint32_t at = limit - std::min(needed, limit - room);
    writeAt(at); // cut to whole characters when even the whole room is too small
    return QueryResult{buffer + at, length};
}

// The text block whose value begins at valueOffset: each block's value lies
// after its own header and before its children, so at most one does.
bool findTextValue(ByteView tree, const Block& block, std::uint32_t valueOffset, std::size_t depth,
                   Block& found) {
    if (block.isText() && block.keyTerminated && block.valueBegin == valueOffset) {
        found = block;
        return true;
    }
    if (depth == kMaxDepth || valueOffset < block.childrenBegin || valueOffset >= block.end)
        return false;
    bool hit = false;
    forEachChild(tree, block, [&](const Block& child) {
        hit = findTextValue(tree, child, valueOffset, depth + 1, found);
        return !hit;
    });
    return hit;
}

} // namespace

bool buildVersionInfo(std::span<const std::byte> resource, std::span<std::byte> out) {
    const auto rootLength = ByteView(resource).u16(0);
    if (!rootLength || *rootLength < kBlockHeaderSize || resource.size() < kBlockHeaderSize)
        return false;
    // A root that claims more than the resource holds is read as far as it
    // goes, as version.dll reads it; the length written says so, which keeps
    // every later query inside the room that the buffer is sure to have.
    const auto length =
        static_cast<std::uint16_t>(std::min<std::size_t>(*rootLength, resource.size()));
    const std::uint32_t size = 2u * length + 4u;
    if (out.size() < size)
        return false;
    std::copy_n(resource.begin(), length, out.begin());
    out[0] = static_cast<std::byte>(length & 0xFF);
    out[1] = static_cast<std::byte>(length >> 8);
    std::fill(out.begin() + length, out.begin() + size, std::byte{0});
    return true;
}

std::optional<QueryResult> narrowValueAt(std::byte* versionInfo, std::uint32_t valueOffset) {
    if (versionInfo == nullptr)
        return std::nullopt;
    const std::uint16_t rootLength = static_cast<std::uint16_t>(
        std::to_integer<unsigned>(versionInfo[0]) | std::to_integer<unsigned>(versionInfo[1]) << 8);
    const ByteView tree(std::span(static_cast<const std::byte*>(versionInfo), rootLength));
    Block root, found;
    if (!parseBlock(tree, 0, rootLength, root) ||
        !findTextValue(tree, root, valueOffset, 0, found))
        return std::nullopt;
    return writeNarrowCopy(tree, found, versionInfo, rootLength + 4u, 2u * rootLength + 4u);
}

namespace {

std::uint16_t rootLengthOf(const std::byte* versionInfo) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(versionInfo[0]) |
                                      std::to_integer<unsigned>(versionInfo[1]) << 8);
}

// The block a path names; isRoot tells the root, whose value is read apart.
bool findPath(ByteView tree, std::string_view path, Block& block, bool& isRoot) {
    if (!parseBlock(tree, 0, static_cast<std::uint32_t>(tree.size()), block))
        return false;
    isRoot = true;
    std::size_t depth = 0;
    while (!path.empty()) {
        const std::size_t separator = path.find('\\');
        const std::string_view part = path.substr(0, separator);
        path =
            separator == std::string_view::npos ? std::string_view{} : path.substr(separator + 1);
        if (part.empty())
            continue;
        if (++depth > kMaxDepth)
            return false;
        Block found;
        if (!findChild(tree, block, part, found))
            return false;
        block = found;
        isRoot = false;
    }
    return true;
}

QueryResult valueOf(std::byte* versionInfo, std::uint16_t rootLength, ByteView tree,
                    const Block& block) {
    if (block.isText())
        return writeNarrowCopy(tree, block, versionInfo, rootLength + 4u, 2u * rootLength + 4u);
    return QueryResult{versionInfo + block.valueBegin, block.valueEnd - block.valueBegin};
}

} // namespace

std::optional<QueryResult> queryValue(std::byte* versionInfo, std::string_view path) {
    if (versionInfo == nullptr)
        return std::nullopt;
    const std::uint16_t rootLength = rootLengthOf(versionInfo);
    const ByteView tree(std::span(static_cast<const std::byte*>(versionInfo), rootLength));
    Block block;
    bool isRoot = true;
    if (!findPath(tree, path, block, isRoot))
        return std::nullopt;
    // The root's value is binary whatever its type says, and answered with
    // the length it has: the caller judges a short one.
    if (isRoot)
        return QueryResult{versionInfo + block.valueBegin, block.valueEnd - block.valueBegin};
    return valueOf(versionInfo, rootLength, tree, block);
}

std::vector<Child> listChildren(const std::byte* versionInfo, std::string_view path) {
    std::vector<Child> children;
    if (versionInfo == nullptr)
        return children;
    const std::uint16_t rootLength = rootLengthOf(versionInfo);
    const ByteView tree(std::span(versionInfo, rootLength));
    Block parent;
    bool isRoot = true;
    if (!findPath(tree, path, parent, isRoot))
        return children;
    auto appendUtf8 = [](std::string& out) {
        return [&out](char32_t c) {
            std::array<char, 4> bytes{};
            out.append(bytes.data(), encodeUtf8(c, bytes));
            return true;
        };
    };
    forEachChild(tree, parent, [&](const Block& child) {
        if (!child.keyTerminated) // matches no path, so it has no value to give either
            return true;
        Child entry;
        decodeUtf16(tree, child.keyBegin, child.keyEnd, appendUtf8(entry.key));
        entry.text = child.isText();
        // The wide query hands out the value's start; its reader goes to the
        // NUL, which a binary block's length need not cover.
        const std::uint32_t end = child.isText() ? child.valueEnd : child.end;
        auto add = appendUtf8(entry.value);
        decodeUtf16(tree, child.valueBegin, end, [&](char32_t c) { return c != 0 && add(c); });
        children.push_back(std::move(entry));
        return true;
    });
    return children;
}

} // namespace platform::verinfo
