#include "platform/version/image_version.h"

#include "platform/version/pe_resource.h"
#include "platform/version/version_tree.h"

#include <cstring>
#include <vector>

namespace platform::verinfo {
namespace {

// The image as the resource walk reads it: every RVA at its own offset, the
// section table consulted only for what each section holds.
class ImageLayout final : public ByteSource {
public:
    explicit ImageLayout(ByteSource& image) : image_(image) {}
    std::uint64_t size() const override { return image_.size(); }
    bool read(std::uint64_t offset, std::span<std::byte> out) override {
        return image_.read(offset, out);
    }
    bool imageLayout() const override { return true; }

private:
    ByteSource& image_;
};

} // namespace

std::optional<VS_FIXEDFILEINFO> loadedImageFixedInfo(ByteSource& image,
                                                     std::uint16_t userLanguage) {
    ImageLayout layout(image);
    const std::vector<std::byte> resource = findVersionResource(layout, userLanguage);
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
