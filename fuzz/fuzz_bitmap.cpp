// libFuzzer target for the bitmap reader: every offset and size in a picture
// file comes from the file, so any input must either give no picture or a
// picture whose pixels match its size.

#include "platform/ui/graphics.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bitmap = ui::ReadBitmap(std::span(data, size));
    if (!bitmap)
        return 0;
    if (bitmap->Empty() ||
        bitmap->Pixels().size() !=
            static_cast<std::size_t>(bitmap->Width()) * static_cast<std::size_t>(bitmap->Height()))
        __builtin_trap();
    return 0;
}
