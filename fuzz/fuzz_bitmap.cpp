// libFuzzer target for the bitmap reader. Every offset and size in a picture
// file comes from the file; the sanitizers catch a read past the input, and a
// picture that is given must have had all its pixels inside the input.

#include "platform/ui/graphics.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

std::uint64_t BitsPerPixel(ui::TPixelFormat format) {
    switch (format) {
    case ui::pf1bit: return 1;
    case ui::pf4bit: return 4;
    case ui::pf8bit: return 8;
    case ui::pf24bit: return 24;
    case ui::pf32bit: return 32;
    default: __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bitmap = ui::ReadBitmap(std::span(data, size));
    if (!bitmap)
        return 0;
    const auto width = static_cast<std::uint64_t>(bitmap->Width());
    const auto height = static_cast<std::uint64_t>(bitmap->Height());
    if (bitmap->Empty() || bitmap->Pixels().size() != width * height)
        __builtin_trap();
    // Unpadded rows are the least the pixels can take, headers aside.
    if ((width * BitsPerPixel(bitmap->PixelFormat()) + 7) / 8 * height > size)
        __builtin_trap();
    return 0;
}
