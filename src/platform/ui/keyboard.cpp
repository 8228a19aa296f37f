#include "platform/ui/keyboard.h"

namespace ui {

std::string StripHotkey(const std::string& caption) {
    std::string text;
    text.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&')
                text += caption[++i];
            continue;
        }
        text += caption[i];
    }
    return text;
}

bool TShortCutGate::Press(int key, bool autoRepeat, bool menuHasKeyboard) {
    if (menuHasKeyboard) {
        held_ = kNone;
        return false;
    }
    if (!autoRepeat) {
        held_ = key;
        return true;
    }
    return key == held_;
}

void TShortCutGate::Release(int key) {
    if (key == held_)
        held_ = kNone;
}

} // namespace ui
