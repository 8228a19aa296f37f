// Our own reader of Windows bitmap files, every offset checked against the
// size before it is read, and the pictures built from what it gives.

#include "platform/ui/graphics.h"

#include "platform/ui/backend.h"

#include "common/byte_view.h"
#include "platform/version/byte_source.h"

#include <bit>
#include <cstddef>
#include <limits>
#include <span>

namespace ui {

TBitmap::TBitmap(int width, int height, TPixelFormat format)
    : width_(width > 0 && height > 0 ? width : 0), height_(width > 0 && height > 0 ? height : 0),
      format_(format),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {}

namespace {

// The reader checks each range before it reads in it; a read those checks
// missed gives 0 rather than a byte past the end of the file.
class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> bytes) : view_(std::as_bytes(bytes)) {}
    bool Has(std::uint64_t offset, std::uint64_t count) const {
        return view_.contains(offset, count);
    }
    std::uint8_t U8(std::uint64_t at) const { return view_.u8(at).value_or(0); }
    std::uint16_t U16(std::uint64_t at) const { return view_.u16(at).value_or(0); }
    std::uint32_t U32(std::uint64_t at) const { return view_.u32(at).value_or(0); }
    std::int32_t I32(std::uint64_t at) const { return static_cast<std::int32_t>(U32(at)); }

private:
    common::ByteView view_;
};

// One colour channel of a pixel stored under a bit mask, scaled to 0..255.
class Channel {
public:
    Channel() = default;
    explicit Channel(std::uint32_t mask)
        : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0),
          max_(mask ? mask >> std::countr_zero(mask) : 0) {}
    bool Present() const { return mask_ != 0; }
    // A mask must be one run of bits, or the scaling below means nothing.
    bool Valid() const { return (max_ & (max_ + 1)) == 0; }
    std::uint32_t Of(std::uint32_t value) const {
        if (!mask_)
            return 0;
        const std::uint64_t v = (value & mask_) >> shift_;
        return static_cast<std::uint32_t>((v * 255 + max_ / 2) / max_);
    }

private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    std::uint32_t max_ = 0;
};

constexpr std::uint32_t kFileHeader = 14;
constexpr std::uint32_t kBiRgb = 0, kBiBitfields = 3;
// Larger pictures than this are not ours; it also keeps the sizes below far
// from overflowing.
constexpr std::int32_t kMaxSide = 1 << 15;

} // namespace

std::optional<TBitmap> ReadBitmap(std::span<const std::uint8_t> data) {
    const Bytes in(data);
    if (!in.Has(0, kFileHeader + 4) || in.U8(0) != 'B' || in.U8(1) != 'M')
        return std::nullopt;
    const std::uint32_t pixelsAt = in.U32(10);
    const std::uint64_t info = kFileHeader;
    const std::uint32_t infoSize = in.U32(info);
    // BITMAPINFOHEADER and its later, longer forms (V2, V3, V4, V5). Only
    // these sizes: the bit fields below sit at fixed places inside the longer
    // ones, and a header of another size would place them past its end.
    const bool knownSize =
        infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 108 || infoSize == 124;
    if (!knownSize || !in.Has(info, infoSize))
        return std::nullopt;
    const std::int32_t width = in.I32(info + 4);
    const std::int32_t rawHeight = in.I32(info + 8);
    const std::uint16_t planes = in.U16(info + 12);
    const std::uint16_t bitCount = in.U16(info + 14);
    const std::uint32_t compression = in.U32(info + 16);
    const std::uint32_t colorsUsed = in.U32(info + 32);
    if (planes != 1 || width <= 0 || width > kMaxSide || rawHeight == 0 || rawHeight < -kMaxSide ||
        rawHeight > kMaxSide)
        return std::nullopt;
    const bool topDown = rawHeight < 0;
    const std::int32_t height = topDown ? -rawHeight : rawHeight;

    TPixelFormat format;
    switch (bitCount) {
    case 1:
        format = pf1bit;
        break;
    case 4:
        format = pf4bit;
        break;
    case 8:
        format = pf8bit;
        break;
    case 24:
        format = pf24bit;
        break;
    case 32:
        format = pf32bit;
        break;
    default:
        return std::nullopt;
    }
    const bool indexed = bitCount <= 8;

    // 32 bits: BI_RGB leaves the fourth byte unused, so the picture is opaque;
    // BI_BITFIELDS says where each channel is, alpha among them from V4 on.
    Channel red(0x00FF0000), green(0x0000FF00), blue(0x000000FF), alpha;
    std::uint64_t after = info + infoSize;
    if (compression == kBiBitfields) {
        if (bitCount != 32)
            return std::nullopt;
        std::uint64_t masks = info + 40;
        if (infoSize == 40) {
            // The three masks follow the header.
            if (!in.Has(after, 12))
                return std::nullopt;
            after += 12;
        }
        red = Channel(in.U32(masks));
        green = Channel(in.U32(masks + 4));
        blue = Channel(in.U32(masks + 8));
        if (infoSize >= 56)
            alpha = Channel(in.U32(masks + 12));
        for (const Channel* c : {&red, &green, &blue, &alpha})
            if (!c->Valid())
                return std::nullopt;
    } else if (compression != kBiRgb) {
        return std::nullopt;
    }

    std::vector<TPixel> palette;
    if (indexed) {
        const std::uint32_t full = 1u << bitCount;
        const std::uint32_t count = colorsUsed == 0 ? full : colorsUsed;
        if (count > full || !in.Has(after, std::uint64_t{count} * 4))
            return std::nullopt;
        palette.reserve(full);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t at = after + std::uint64_t{i} * 4;
            palette.push_back(0xFF000000u | std::uint32_t{in.U8(at + 2)} << 16 |
                              std::uint32_t{in.U8(at + 1)} << 8 | in.U8(at));
        }
        // An index past a short palette shows black, as Windows draws it.
        palette.resize(full, 0xFF000000u);
    }

    const std::uint64_t stride =
        (std::uint64_t{static_cast<std::uint32_t>(width)} * bitCount + 31) / 32 * 4;
    if (!in.Has(pixelsAt, stride * static_cast<std::uint32_t>(height)))
        return std::nullopt;

    TBitmap bitmap(width, height, format);
    for (std::int32_t row = 0; row < height; ++row) {
        const std::uint64_t line = pixelsAt + stride * static_cast<std::uint32_t>(row);
        const int y = topDown ? row : height - 1 - row;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint64_t ux = static_cast<std::uint32_t>(x);
            TPixel pixel;
            if (indexed) {
                const std::uint64_t bit = ux * bitCount;
                const std::uint8_t byte = in.U8(line + bit / 8);
                const unsigned shift = static_cast<unsigned>(8 - bitCount - bit % 8);
                pixel = palette[(byte >> shift) & ((1u << bitCount) - 1)];
            } else if (bitCount == 24) {
                const std::uint64_t at = line + ux * 3;
                pixel = 0xFF000000u | std::uint32_t{in.U8(at + 2)} << 16 |
                        std::uint32_t{in.U8(at + 1)} << 8 | in.U8(at);
            } else {
                const std::uint32_t v = in.U32(line + ux * 4);
                const std::uint32_t a = alpha.Present() ? alpha.Of(v) : 0xFF;
                pixel = a << 24 | red.Of(v) << 16 | green.Of(v) << 8 | blue.Of(v);
            }
            bitmap.SetPixel(x, y, pixel);
        }
    }
    return bitmap;
}

TBitmap LoadResourceBitmap(std::string_view name) {
    const auto bytes = ResourceBytes(name);
    std::optional<TBitmap> bitmap;
    if (bytes)
        bitmap = ReadBitmap(*bytes);
    if (!bitmap)
        throw EInvalidGraphic("Cannot read the picture " + std::string(name));
    return std::move(*bitmap);
}

void TPicture::Assign(const TPicture* source) {
    if (source == this)
        return;
    graphic_ = source ? source->graphic_ : nullptr;
    Changed();
}

void TPicture::SetGraphic(TBitmap bitmap) {
    if (bitmap.Empty())
        graphic_ = nullptr;
    else
        graphic_ = std::make_shared<const TBitmap>(std::move(bitmap));
    Changed();
}

namespace {

// A regular file's bytes, through the same reader as the version resources:
// nothing for a folder, a device or a pipe (which could block the program), or
// a file that cannot be read; the name is in the narrow encoding (UTF-8 on
// Windows).
std::optional<std::vector<std::uint8_t>> ReadRegularFile(const std::string& name) {
    std::optional<platform::verinfo::FileSource> file =
        platform::verinfo::FileSource::open(name.c_str());
    if (!file || file->size() > std::numeric_limits<std::size_t>::max())
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->size()));
    if (!file->read(0, std::as_writable_bytes(std::span(bytes))))
        return std::nullopt;
    return bytes;
}

} // namespace

void TPicture::LoadFromFile(const std::string& fileName) {
    // Regular files only (a folder or a device is no picture), named in the
    // narrow encoding on every platform; no stream library, whose locale
    // machinery would double the size of the Windows program.
    std::optional<TBitmap> bitmap;
    if (std::optional<std::vector<std::uint8_t>> bytes = ReadRegularFile(fileName))
        bitmap = ReadBitmap(*bytes);
    if (!bitmap)
        throw EInvalidGraphic("Cannot read the picture " + fileName);
    SetGraphic(std::move(*bitmap));
}

void TPicture::LoadFromResourceName(std::string_view name) {
    SetGraphic(LoadResourceBitmap(name));
}

void TPicture::Changed() {
    if (OnChange)
        OnChange();
}

} // namespace ui
