#include "platform/version/pe_resource.h"

#include "platform/version/byte_view.h"
#include "platform/version/language.h"

#include <algorithm>
#include <array>
#include <optional>

namespace platform::verinfo {
namespace {

constexpr std::uint16_t kDosMagic = 0x5A4D;    // "MZ"
constexpr std::uint32_t kPeSignature = 0x4550; // "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kRtVersion = 16;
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

struct Extent {
    std::uint64_t offset = 0; // in the file
    std::uint64_t length = 0; // bytes that are both mapped and present in the file
};

class PeImage {
public:
    static std::optional<PeImage> open(ByteSource& source);

    // The file bytes behind an RVA, up to the end of what its section holds in
    // the file. The header area is not searched: resources live in sections.
    std::optional<Extent> mapRva(std::uint32_t rva) const;

    std::uint32_t resourceRva() const { return resourceRva_; }

private:
    ByteSource* source_ = nullptr;
    std::uint64_t sectionTable_ = 0;
    std::uint16_t sectionCount_ = 0;
    std::uint32_t resourceRva_ = 0;
};

template <std::size_t N>
std::optional<ByteView> readAt(ByteSource& source, std::uint64_t offset,
                               std::array<std::byte, N>& buffer, std::size_t length) {
    if (length > N || !source.read(offset, std::span(buffer).first(length)))
        return std::nullopt;
    return ByteView(std::span<const std::byte>(buffer).first(length));
}

std::optional<PeImage> PeImage::open(ByteSource& source) {
    std::array<std::byte, 64> dos{};
    auto dosHeader = readAt(source, 0, dos, dos.size());
    if (!dosHeader || dosHeader->u16(0) != kDosMagic)
        return std::nullopt;
    const std::uint64_t peOffset = *dosHeader->u32(0x3C); // e_lfanew

    // Signature and COFF file header, then the optional header up to and
    // including the resource entry of its data directory.
    std::array<std::byte, 24> coff{};
    auto fileHeader = readAt(source, peOffset, coff, coff.size());
    if (!fileHeader || fileHeader->u32(0) != kPeSignature)
        return std::nullopt;
    const std::uint16_t sectionCount = *fileHeader->u16(6);
    const std::uint16_t optionalSize = *fileHeader->u16(20);

    const std::uint64_t optionalOffset = peOffset + coff.size();
    std::array<std::byte, 136> opt{};
    auto magicView = readAt(source, optionalOffset, opt, 2);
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
    auto optional = readAt(source, optionalOffset, opt, needed);
    if (!optional || *optional->u32(rvaCountAt) <= kResourceDirectoryIndex)
        return std::nullopt;

    PeImage image;
    image.source_ = &source;
    image.sectionTable_ = optionalOffset + optionalSize;
    image.sectionCount_ = sectionCount;
    // The directory's Size is not needed: the section that holds the
    // directory bounds every read in it.
    image.resourceRva_ = *optional->u32(resourceAt);
    return image;
}

std::optional<Extent> PeImage::mapRva(std::uint32_t rva) const {
    std::array<std::byte, kSectionsPerRead * kSectionHeaderSize> buffer{};
    for (std::size_t first = 0; first < sectionCount_; first += kSectionsPerRead) {
        const std::size_t count = std::min<std::size_t>(kSectionsPerRead, sectionCount_ - first);
        auto headers = readAt(*source_, sectionTable_ + first * kSectionHeaderSize, buffer,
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
            const std::uint64_t offset = std::uint64_t{rawPointer} + delta;
            if (offset >= source_->size())
                return std::nullopt;
            return Extent{offset, std::min(mapped - delta, source_->size() - offset)};
        }
    }
    return std::nullopt;
}

// The resource directory, addressed by offsets relative to its start.
class ResourceArea {
public:
    ResourceArea(ByteSource& source, Extent extent) : source_(source), extent_(extent) {}

    template <std::size_t N>
    std::optional<ByteView> read(std::uint64_t offset, std::array<std::byte, N>& buffer,
                                 std::size_t length) const {
        if (offset > extent_.length || length > extent_.length - offset)
            return std::nullopt;
        return readAt(source_, extent_.offset + offset, buffer, length);
    }

    // Calls visit(name, target) for each entry of the directory at
    // offset, in order, until visit returns false. Entries that the area cannot
    // hold are not there.
    template <typename Visit> bool forEachEntry(std::uint32_t offset, Visit visit) const {
        // One read takes the header and the first entries together: most
        // directories have a handful of entries.
        std::array<std::byte, kDirectoryHeaderSize + kEntriesPerRead * kDirectoryEntrySize>
            buffer{};
        if (offset > extent_.length || extent_.length - offset < kDirectoryHeaderSize)
            return false;
        const auto firstRead = static_cast<std::size_t>(
            std::min<std::uint64_t>(buffer.size(), extent_.length - offset));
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
    ByteSource& source_;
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
    const auto image = PeImage::open(source);
    if (!image || image->resourceRva() == 0)
        return {};
    const auto extent = image->mapRva(image->resourceRva());
    if (!extent)
        return {};
    const ResourceArea area(source, *extent);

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

    // Whatever the first name is: a file normally has one version resource.
    std::optional<std::uint32_t> nameTarget;
    if (!area.forEachEntry(*nameDirectory, [&](std::uint32_t, std::uint32_t target) {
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

    std::array<std::byte, kDataEntrySize> entryBytes{};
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
    if (!source.read(data->offset, resource))
        return {};
    const std::uint16_t rootLength = *ByteView(resource).u16(0);
    if (rootLength < kBlockHeaderSize || rootLength > resource.size())
        return {};
    resource.resize(rootLength);
    return resource;
}

} // namespace platform::verinfo
