#include "platform/version/pe_resource.h"

#include "common/byte_view.h"
#include "platform/version/language.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

namespace platform::verinfo {

using common::ByteView;

namespace {

constexpr std::uint16_t kDosMagic = 0x5A4D;    // "MZ"
constexpr std::uint32_t kPeSignature = 0x4550; // "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kVersionInfoName = 1;
constexpr std::uint32_t kHighBit = 0x80000000; // name is a string / entry is a subdirectory
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr std::uint32_t kBlockHeaderSize = 6;

// Sections and directory entries are read this many at a time, so a header
// claiming tens of thousands of them costs time in proportion but no memory.
constexpr std::size_t kSectionsPerRead = 32;
constexpr std::size_t kEntriesPerRead = 128;

// The walk takes its small pieces from two stretches of the file, each read
// once: the headers and the start of the resource area. The first read of the
// headers is a guess, as nothing says yet where they end: one page, which
// holds them whole in nearly every image (a kilobyte does not: Wine's own
// DLLs, with their dozen or more sections, run just past it), and what it
// missed is read once the PE header says how far the section table reaches.
constexpr std::size_t kFirstHeaderRead = 4096;
constexpr std::size_t kHeaderWindow = 8192;
// Directories and data entries come first in a resource area, so this much of
// it (or the span the header declares, when shorter) holds the whole walk, and
// often the version resource as well, for all but resource-heavy images.
constexpr std::size_t kResourceWindow = 8192;

struct Extent {
    std::uint64_t offset = 0; // in the file
    std::uint64_t length = 0; // bytes that are both mapped and present in the file
};

// A stretch of the file held in a fixed buffer. Reads that fall inside it are
// answered from memory; any other read goes to the source, so the walk works
// the same when a crafted image puts its pieces elsewhere, only slower.
class Window {
public:
    Window(ByteSource& source, std::span<std::byte> storage) : source_(source), storage_(storage) {}

    ByteSource& source() const { return source_; }

    // Holds [offset, offset + length), read in one read, instead of what it held.
    bool fill(std::uint64_t offset, std::uint64_t length) {
        length_ = 0;
        if (length > storage_.size() ||
            !source_.read(offset, storage_.first(static_cast<std::size_t>(length))))
            return false;
        start_ = offset;
        length_ = static_cast<std::size_t>(length);
        return true;
    }

    // Makes [offset, offset + length) held. When it continues what is held
    // and still fits, only the missing bytes are read; otherwise it replaces
    // what is held. False, with nothing read, when it cannot fit.
    bool cover(std::uint64_t offset, std::uint64_t length) {
        if (holds(offset, length))
            return true;
        if (length > storage_.size())
            return false;
        if (offset >= start_ && offset - start_ <= length_ &&
            offset - start_ + length <= storage_.size()) {
            const auto end = static_cast<std::size_t>(offset - start_ + length);
            if (!source_.read(start_ + length_, storage_.subspan(length_, end - length_)))
                return false;
            length_ = end;
            return true;
        }
        return fill(offset, length);
    }

    bool holds(std::uint64_t offset, std::uint64_t length) const {
        return offset >= start_ && offset - start_ <= length_ &&
               length <= length_ - (offset - start_);
    }

    // The bytes at offset, from memory when held, else read into buffer.
    std::optional<ByteView> read(std::uint64_t offset, std::span<std::byte> buffer,
                                 std::size_t length) const {
        if (holds(offset, length))
            return ByteView(std::span<const std::byte>(storage_).subspan(
                static_cast<std::size_t>(offset - start_), length));
        if (length > buffer.size() || !source_.read(offset, buffer.first(length)))
            return std::nullopt;
        return ByteView(std::span<const std::byte>(buffer).first(length));
    }

    // Fills out from offset: what is held from memory, only the rest read.
    bool copy(std::uint64_t offset, std::span<std::byte> out) const {
        if (!holds(offset, 0))
            return source_.read(offset, out);
        const auto at = static_cast<std::size_t>(offset - start_);
        const std::size_t held = std::min(out.size(), length_ - at);
        std::memcpy(out.data(), storage_.data() + at, held);
        return held == out.size() || source_.read(offset + held, out.subspan(held));
    }

private:
    ByteSource& source_;
    std::span<std::byte> storage_;
    std::uint64_t start_ = 0;
    std::size_t length_ = 0;
};

class PeImage {
public:
    static std::optional<PeImage> open(Window& headers);

    // The file bytes behind an RVA, up to the end of what its section holds in
    // the file. The header area is not searched: resources live in sections.
    std::optional<Extent> mapRva(std::uint32_t rva) const;

    std::uint32_t resourceRva() const { return resourceRva_; }
    std::uint32_t resourceSize() const { return resourceSize_; }

private:
    Window* headers_ = nullptr;
    std::uint64_t sectionTable_ = 0;
    std::uint16_t sectionCount_ = 0;
    std::uint32_t resourceRva_ = 0;
    std::uint32_t resourceSize_ = 0;
};

std::optional<PeImage> PeImage::open(Window& headers) {
    ByteSource& source = headers.source();
    if (!headers.fill(0, std::min<std::uint64_t>(source.size(), kFirstHeaderRead)))
        return std::nullopt;
    std::array<std::byte, 64> dos;
    auto dosHeader = headers.read(0, dos, dos.size());
    if (!dosHeader || dosHeader->u16(0) != kDosMagic)
        return std::nullopt;
    const std::uint64_t peOffset = *dosHeader->u32(0x3C); // e_lfanew

    // Signature and COFF file header, then the optional header up to and
    // including the resource entry of its data directory.
    constexpr std::size_t kFileHeaderSize = 24;
    if (!headers.cover(peOffset, kFileHeaderSize))
        return std::nullopt;
    std::array<std::byte, kFileHeaderSize> coff;
    auto fileHeader = headers.read(peOffset, coff, coff.size());
    if (!fileHeader || fileHeader->u32(0) != kPeSignature)
        return std::nullopt;
    const std::uint16_t sectionCount = *fileHeader->u16(6);
    const std::uint16_t optionalSize = *fileHeader->u16(20);
    const std::uint64_t optionalOffset = peOffset + kFileHeaderSize;
    const std::uint64_t sectionTable = optionalOffset + optionalSize;

    // The rest of the headers in one read, when the first missed some and
    // they fit; a table too long for that, or cut short by the end of the
    // file, is read piece by piece below, as far as it goes.
    headers.cover(peOffset,
                  sectionTable + std::uint64_t{sectionCount} * kSectionHeaderSize - peOffset);

    std::array<std::byte, 136> opt;
    auto magicView = headers.read(optionalOffset, opt, 2);
    if (!magicView)
        return std::nullopt;
    const std::uint16_t magic = *magicView->u16(0);
    std::size_t rvaCountAt = 0;
    if (magic == kPe32Magic)
        rvaCountAt = 92;
    else if (magic == kPe32PlusMagic)
        rvaCountAt = 108;
    else
        return std::nullopt;
    const std::size_t directoryAt = rvaCountAt + 4;
    const std::size_t resourceAt = directoryAt + kResourceDirectoryIndex * 8;
    const std::size_t needed = resourceAt + 8;
    if (optionalSize < needed)
        return std::nullopt;
    auto optional = headers.read(optionalOffset, opt, needed);
    if (!optional || *optional->u32(rvaCountAt) <= kResourceDirectoryIndex)
        return std::nullopt;

    PeImage image;
    image.headers_ = &headers;
    image.sectionTable_ = sectionTable;
    image.sectionCount_ = sectionCount;
    image.resourceRva_ = *optional->u32(resourceAt);
    // Only a hint for how much of the area to read at once: the section that
    // holds the directory bounds every read in it.
    image.resourceSize_ = *optional->u32(resourceAt + 4);
    return image;
}

std::optional<Extent> PeImage::mapRva(std::uint32_t rva) const {
    const std::uint64_t fileSize = headers_->source().size();
    std::array<std::byte, kSectionsPerRead * kSectionHeaderSize> buffer;
    for (std::size_t first = 0; first < sectionCount_; first += kSectionsPerRead) {
        const std::size_t count = std::min<std::size_t>(kSectionsPerRead, sectionCount_ - first);
        auto headers = headers_->read(sectionTable_ + first * kSectionHeaderSize, buffer,
                                      count * kSectionHeaderSize);
        if (!headers)
            return std::nullopt;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t at = i * kSectionHeaderSize;
            const std::uint32_t virtualSize = *headers->u32(at + 8);
            const std::uint32_t virtualAddress = *headers->u32(at + 12);
            const std::uint32_t rawSize = *headers->u32(at + 16);
            const std::uint32_t rawPointer = *headers->u32(at + 20);
            // Past VirtualSize nothing is mapped; past SizeOfRawData the loader
            // fills zeros that are not in the file.
            const std::uint64_t mapped =
                virtualSize != 0 ? std::min(virtualSize, rawSize) : rawSize;
            if (rva < virtualAddress || std::uint64_t{rva} - virtualAddress >= mapped)
                continue;
            const std::uint64_t delta = std::uint64_t{rva} - virtualAddress;
            const std::uint64_t offset =
                headers_->source().imageLayout() ? rva : std::uint64_t{rawPointer} + delta;
            if (offset >= fileSize)
                return std::nullopt;
            return Extent{offset, std::min(mapped - delta, fileSize - offset)};
        }
    }
    return std::nullopt;
}

// The resource directory, addressed by offsets relative to its start.
class ResourceArea {
public:
    ResourceArea(Window& window, Extent extent) : window_(window), extent_(extent) {}

    std::optional<ByteView> read(std::uint64_t offset, std::span<std::byte> buffer,
                                 std::size_t length) const {
        if (offset > extent_.length || length > extent_.length - offset)
            return std::nullopt;
        return window_.read(extent_.offset + offset, buffer, length);
    }

    // Calls visit(name, target) for each entry of the directory at
    // offset, in order, until visit returns false. Entries that the area cannot
    // hold are not there.
    template <typename Visit> bool forEachEntry(std::uint32_t offset, Visit visit) const {
        // One read takes the header and the first entries together: most
        // directories have a handful of entries.
        std::array<std::byte, kDirectoryHeaderSize + kEntriesPerRead * kDirectoryEntrySize> buffer;
        if (offset > extent_.length || extent_.length - offset < kDirectoryHeaderSize)
            return false;
        auto firstRead = static_cast<std::size_t>(
            std::min<std::uint64_t>(buffer.size(), extent_.length - offset));
        // A header already in memory tells how many entries follow: asking
        // for no more keeps a small directory near the end of what is held
        // from being read again.
        if (window_.holds(extent_.offset + offset, kDirectoryHeaderSize)) {
            const auto known = *window_.read(extent_.offset + offset, {}, kDirectoryHeaderSize);
            firstRead = static_cast<std::size_t>(std::min<std::uint64_t>(
                firstRead, kDirectoryHeaderSize + (std::uint64_t{*known.u16(12)} + *known.u16(14)) *
                                                      kDirectoryEntrySize));
        }
        const auto head = read(offset, buffer, firstRead);
        if (!head)
            return false;
        const std::uint64_t room =
            (extent_.length - offset - kDirectoryHeaderSize) / kDirectoryEntrySize;
        const std::uint64_t count =
            std::min<std::uint64_t>(std::uint64_t{*head->u16(12)} + *head->u16(14), room);

        // The entries [first, first + held) are in view.
        ByteView entries = *head->sub(kDirectoryHeaderSize, firstRead - kDirectoryHeaderSize);
        std::uint64_t first = 0;
        std::uint64_t held = entries.size() / kDirectoryEntrySize;
        const std::uint64_t firstEntry = std::uint64_t{offset} + kDirectoryHeaderSize;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (i == first + held) {
                first = i;
                held = std::min<std::uint64_t>(kEntriesPerRead, count - i);
                const auto more = read(firstEntry + i * kDirectoryEntrySize, buffer,
                                       static_cast<std::size_t>(held * kDirectoryEntrySize));
                if (!more)
                    return false;
                entries = *more;
            }
            const std::uint64_t at = (i - first) * kDirectoryEntrySize;
            if (!visit(*entries.u32(at), *entries.u32(at + 4)))
                return true;
        }
        return true;
    }

private:
    Window& window_;
    Extent extent_;
};

// Remembers, for each language the platform would look for, the first entry
// that has it, so one pass over the directory decides.
class LanguagePicker {
public:
    explicit LanguagePicker(std::uint16_t userLanguage)
        : wanted_{kLangNeutral, userLanguage, primaryLanguage(userLanguage), kLangEnglishUS} {}

    // A named entry (no language id) can only ever be taken as the first.
    void offer(std::optional<std::uint16_t> language, std::uint32_t target) {
        if (!first_)
            first_ = target;
        if (!language)
            return;
        for (std::size_t rank = 0; rank < wanted_.size(); ++rank)
            if (*language == wanted_[rank] && !found_[rank])
                found_[rank] = target;
    }

    std::optional<std::uint32_t> chosen() const {
        for (const auto& target : found_)
            if (target)
                return target;
        return first_;
    }

private:
    std::array<std::uint16_t, 4> wanted_;
    std::array<std::optional<std::uint32_t>, 4> found_{};
    std::optional<std::uint32_t> first_;
};

} // namespace

std::vector<std::byte> findVersionResource(ByteSource& source, std::uint16_t userLanguage) {
    // Left uninitialised: only what a read has filled is ever looked at.
    std::array<std::byte, kHeaderWindow> headerBytes;
    Window headers(source, headerBytes);
    const auto image = PeImage::open(headers);
    if (!image || image->resourceRva() == 0)
        return {};
    const auto extent = image->mapRva(image->resourceRva());
    if (!extent)
        return {};
    std::array<std::byte, kResourceWindow> resourceBytes;
    Window resources(source, resourceBytes);
    std::uint64_t span = std::min<std::uint64_t>(extent->length, kResourceWindow);
    if (image->resourceSize() != 0)
        span = std::min<std::uint64_t>(span, image->resourceSize());
    if (!resources.fill(extent->offset, span))
        return {};
    const ResourceArea area(resources, *extent);

    // Three levels (type, name, language) and no more, each a directory not
    // seen before: offsets that point back up the tree lead nowhere.
    std::array<std::uint32_t, 3> visited{0, 0, 0};
    std::size_t depth = 1;
    auto subdirectory = [&](std::uint32_t target) -> std::optional<std::uint32_t> {
        if ((target & kHighBit) == 0)
            return std::nullopt;
        const std::uint32_t offset = target & ~kHighBit;
        if (depth == visited.size() ||
            std::find(visited.begin(), visited.begin() + depth, offset) != visited.begin() + depth)
            return std::nullopt;
        visited[depth++] = offset;
        return offset;
    };

    std::optional<std::uint32_t> typeTarget;
    if (!area.forEachEntry(0, [&](std::uint32_t name, std::uint32_t target) {
            if (name != kRtVersion)
                return true;
            typeTarget = target;
            return false;
        }))
        return {};
    const auto nameDirectory = typeTarget ? subdirectory(*typeTarget) : std::nullopt;
    if (!nameDirectory)
        return {};

    // The version resource is the one named 1 (VS_VERSION_INFO), as
    // version.dll reads it: a file may carry others, under a string name or
    // another number, which no version query ever sees.
    std::optional<std::uint32_t> nameTarget;
    if (!area.forEachEntry(*nameDirectory, [&](std::uint32_t name, std::uint32_t target) {
            if (name != kVersionInfoName)
                return true;
            nameTarget = target;
            return false;
        }))
        return {};
    const auto languageDirectory = nameTarget ? subdirectory(*nameTarget) : std::nullopt;
    if (!languageDirectory)
        return {};

    LanguagePicker picker(userLanguage);
    if (!area.forEachEntry(*languageDirectory, [&](std::uint32_t name, std::uint32_t target) {
            // A language is a 16-bit id; a string name or anything wider is not one.
            picker.offer(name > 0xFFFF
                             ? std::nullopt
                             : std::optional<std::uint16_t>(static_cast<std::uint16_t>(name)),
                         target);
            return true;
        }))
        return {};
    const auto dataTarget = picker.chosen();
    if (!dataTarget || (*dataTarget & kHighBit) != 0)
        return {};

    std::array<std::byte, kDataEntrySize> entryBytes;
    const auto dataEntry = area.read(*dataTarget, entryBytes, entryBytes.size());
    if (!dataEntry)
        return {};
    const std::uint32_t dataRva = *dataEntry->u32(0);
    const std::uint32_t dataSize = *dataEntry->u32(4);
    const auto data = image->mapRva(dataRva);
    if (!data)
        return {};
    const auto available = static_cast<std::size_t>(
        std::min<std::uint64_t>({dataSize, data->length, std::uint64_t{kMaxVersionResource}}));
    if (available < kBlockHeaderSize)
        return {};
    std::vector<std::byte> resource(available);
    if (!resources.copy(data->offset, resource))
        return {};
    // A root longer than what the data entry and the file hold is read as
    // far as they go (the tree code cuts it there), as version.dll reads it.
    if (*ByteView(resource).u16(0) < kBlockHeaderSize)
        return {};
    return resource;
}

} // namespace platform::verinfo
