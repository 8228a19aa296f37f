#include "platform/ui/types.h"

namespace ui {

std::string ShortCutToText(TShortCut shortcut) {
    switch (shortcut & 0xFF) {
    case VK_RETURN:
        return "Enter";
    case VK_DELETE:
        return "Del";
    default:
        if ((shortcut & 0xFF) >= 112 && (shortcut & 0xFF) <= 135) {
            std::string name = "F";
            name += std::to_string((shortcut & 0xFF) - 111);
            return name;
        }
        return {};
    }
}

} // namespace ui
