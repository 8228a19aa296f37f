#include "platform/version/image_version.h"

#include "platform/version/byte_view.h"
#include "platform/version/pe_resource.h"
#include "platform/version/version_tree.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace platform::verinfo {
namespace {

constexpr std::size_t kSectionHeaderSize = 40;
// The loader maps at most this many sections (the COFF header's count is 16
// bits); the table is read once, whole.
constexpr std::size_t kMaxSections = 96;

// Where a stretch of the file lies in the image: the headers at 0, each
// section's raw data at its RVA.
struct Region {
    std::uint64_t fileOffset = 0;
    std::uint64_t length = 0;
    std::uint64_t rva = 0;
};

// The image seen as the file it was loaded from, so that the resource walk
// that reads files reads it unchanged: a file offset inside a section's raw
// data is read at the RVA the loader put it; bytes of the file that the
// loader maps nowhere read as zeros.
class FileView final : public ByteSource {
public:
    static std::optional<FileView> open(ByteSource& image);

    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::span<std::byte> out) override {
        if (offset > size_ || out.size() > size_ - offset)
            return false;
        while (!out.empty()) {
            const Region* in = nullptr;
            std::uint64_t next = size_;
            for (const Region& r : regions_) {
                if (offset >= r.fileOffset && offset - r.fileOffset < r.length) {
                    in = &r;
                    break;
                }
                if (r.fileOffset > offset)
                    next = std::min(next, r.fileOffset);
            }
            if (in == nullptr) {
                const auto gap =
                    static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), next - offset));
                std::fill_n(out.begin(), gap, std::byte{0});
                out = out.subspan(gap);
                offset += gap;
                continue;
            }
            const std::uint64_t delta = offset - in->fileOffset;
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), in->length - delta));
            if (!image_.read(in->rva + delta, out.first(n)))
                return false;
            out = out.subspan(n);
            offset += n;
        }
        return true;
    }

private:
    explicit FileView(ByteSource& image) : image_(image) {}

    ByteSource& image_;
    std::vector<Region> regions_;
    std::uint64_t size_ = 0;
};

std::optional<FileView> FileView::open(ByteSource& image) {
    std::array<std::byte, 64> dosBytes;
    if (!image.read(0, dosBytes))
        return std::nullopt;
    const ByteView dos(dosBytes);
    if (dos.u16(0) != 0x5A4D)
        return std::nullopt;
    const std::uint64_t peOffset = *dos.u32(0x3C);
    std::array<std::byte, 24 + 64> ntBytes;
    if (!image.read(peOffset, ntBytes))
        return std::nullopt;
    const ByteView nt(ntBytes);
    if (nt.u32(0) != 0x4550)
        return std::nullopt;
    const std::uint16_t sectionCount = *nt.u16(6);
    const std::uint16_t optionalSize = *nt.u16(20);
    // SizeOfHeaders sits at 60 in the optional header of PE32 and PE32+ alike.
    const std::uint32_t headerSize = *nt.u32(24 + 60);
    if (sectionCount > kMaxSections)
        return std::nullopt;
    std::vector<std::byte> table(sectionCount * kSectionHeaderSize);
    if (!image.read(peOffset + 24 + optionalSize, table))
        return std::nullopt;

    FileView view(image);
    view.regions_.push_back({0, headerSize, 0});
    view.size_ = headerSize;
    const ByteView sections(table);
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const std::uint64_t at = i * kSectionHeaderSize;
        const std::uint32_t virtualSize = *sections.u32(at + 8);
        const std::uint32_t virtualAddress = *sections.u32(at + 12);
        const std::uint32_t rawSize = *sections.u32(at + 16);
        const std::uint32_t rawPointer = *sections.u32(at + 20);
        // What the loader copied from the file: no more than the section's
        // size in memory.
        const std::uint64_t length = virtualSize != 0 ? std::min(virtualSize, rawSize) : rawSize;
        if (length == 0)
            continue;
        view.regions_.push_back({rawPointer, length, virtualAddress});
        view.size_ = std::max(view.size_, std::uint64_t{rawPointer} + length);
    }
    return view;
}

} // namespace

std::optional<VS_FIXEDFILEINFO> loadedImageFixedInfo(ByteSource& image,
                                                     std::uint16_t userLanguage) {
    auto file = FileView::open(image);
    if (!file)
        return std::nullopt;
    const std::vector<std::byte> resource = findVersionResource(*file, userLanguage);
    if (resource.empty())
        return std::nullopt;
    std::vector<std::byte> info(versionInfoSize(static_cast<std::uint16_t>(resource.size())));
    if (!buildVersionInfo(resource, info))
        return std::nullopt;
    const auto fixed = queryValue(info.data(), "\\");
    if (!fixed || fixed->length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    VS_FIXEDFILEINFO out;
    std::memcpy(&out, fixed->data, sizeof out);
    return out;
}

} // namespace platform::verinfo
