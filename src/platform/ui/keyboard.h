#pragma once
// Keyboard rules of the forms that do not depend on a toolkit: the access-key
// marks of captions and which key presses a window's shortcuts may take.

#include <string>

namespace ui {

// The caption as text without access keys: a lone "&" marks the next
// character and goes, "&&" stands for one "&".
std::string StripHotkey(const std::string& caption);

// Decides whether a key press may run one of a window's shortcuts (F5, Enter,
// Delete). While a menu or the menu bar has the keyboard, its keys belong to
// it. A held key repeats into whichever window has the keyboard, so a repeat
// runs a shortcut only in the window the key went down in, and only while no
// other window (a modal dialog, a message box) has taken the keyboard since:
// otherwise a key held to close a dialog would at once open it again.
class TShortCutGate {
public:
    // A key press in the window; true when the window's shortcuts may take it.
    bool Press(int key, bool autoRepeat, bool menuHasKeyboard);
    void Release(int key);
    // The window lost the keyboard: a key held now went down for another window.
    void Interrupt() { held_ = kNone; }

private:
    static constexpr int kNone = -1;
    int held_ = kNone;
};

} // namespace ui
