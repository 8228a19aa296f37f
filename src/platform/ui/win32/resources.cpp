#include "platform/ui/graphics.h"

#include <windows.h>

#include <string>

namespace ui {

// The pictures are RCDATA resources of the executable itself, each the whole
// .bmp file under its name ("actions/3"). A BITMAP resource would drop the
// file header that the bitmap reader starts from.
std::optional<std::vector<std::uint8_t>> ResourceBytes(std::string_view name) {
    const std::string key(name);
    const HMODULE module = GetModuleHandleA(nullptr);
    // RT_RCDATA, spelt out so that it is the narrow form whatever UNICODE says.
    const HRSRC info = FindResourceA(module, key.c_str(), MAKEINTRESOURCEA(10));
    if (!info)
        return std::nullopt;
    const HGLOBAL loaded = LoadResource(module, info);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + SizeofResource(module, info));
}

} // namespace ui
