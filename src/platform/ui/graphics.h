#pragma once
// Pictures as plain values: a bitmap is its size and its pixels, read from
// Windows bitmap bytes by our own reader, so both back ends draw the same
// pixels from the same files and only convert them to draw.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// A picture file that cannot be read as an image.
class EInvalidGraphic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The depth the picture was stored with; the pixels are always 32-bit.
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf24bit, pf32bit };

// One pixel as 0xAARRGGBB, not premultiplied.
using TPixel = std::uint32_t;

class TBitmap {
public:
    TBitmap() = default;
    // A picture of the given size, every pixel transparent black.
    TBitmap(int width, int height, TPixelFormat format = pf32bit);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    TPixelFormat PixelFormat() const { return format_; }

    TPixel Pixel(int x, int y) const { return pixels_[Index(x, y)]; }
    void SetPixel(int x, int y, TPixel pixel) { pixels_[Index(x, y)] = pixel; }
    // Rows top to bottom, each `Width()` pixels.
    const std::vector<TPixel>& Pixels() const { return pixels_; }

    bool operator==(const TBitmap&) const = default;

private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    int width_ = 0, height_ = 0;
    TPixelFormat format_ = pfDevice;
    std::vector<TPixel> pixels_;
};

// Reads a Windows bitmap file (.bmp): 1, 4 and 8 bits per pixel with a
// palette, 24 bits, and 32 bits with or without an alpha mask; bottom-up or
// top-down rows. Nothing when the bytes are not such a file or end early.
std::optional<TBitmap> ReadBitmap(std::span<const std::uint8_t> bytes);

// The bitmap of a picture built into the program; raises EInvalidGraphic when
// there is none or it cannot be read.
TBitmap LoadResourceBitmap(std::string_view name);

// A holder of one graphic, or of none, that controls draw and copy.
class TPicture {
public:
    TPicture() = default;
    // A picture is an object with an identity (controls hand out theirs);
    // content moves between pictures only through Assign.
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The graphic held, or null when the picture is empty.
    const TBitmap* Graphic() const { return graphic_.get(); }
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    // Makes this picture a copy of `source`; a null source empties it.
    void Assign(const TPicture* source);
    // An empty bitmap empties the picture.
    void SetGraphic(TBitmap bitmap);
    // Read a bitmap file, or a picture built into the program; the picture
    // is unchanged when it cannot be read (EInvalidGraphic).
    void LoadFromFile(const std::string& fileName);
    void LoadFromResourceName(std::string_view name);

    // Raised after every change of content.
    std::function<void()> OnChange;

private:
    void Changed();

    // Content never changes once held, so pictures assigned from one another
    // share it.
    std::shared_ptr<const TBitmap> graphic_;
};

} // namespace ui
