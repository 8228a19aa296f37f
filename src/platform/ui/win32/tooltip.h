#pragma once
// The tooltips of our own windows: the graphic controls' hints and the tool
// buttons' actions.

#include "platform/ui/win32/types.h"

#include <functional>
#include <string>

namespace ui::win32 {

// A tooltip over one window of ours. It is told the window's mouse messages
// and asks for its text (TTN_GETDISPINFO) only when it shows; where the text
// under the pointer changes, or the pointer comes back, it starts over as on
// entering a window: a pause, then the new text.
class WindowTip {
public:
    // `textAt` gives the text for a point of the window's client area; "" shows none.
    WindowTip(HWND window, std::function<std::string(int x, int y)> textAt);
    ~WindowTip();
    WindowTip(const WindowTip&) = delete;
    WindowTip& operator=(const WindowTip&) = delete;

    // A message of the window, before the window acts on it: the tooltip
    // follows the mouse, and answers its own request for the text
    // (WM_NOTIFY). True when the message was that request, with `result` the
    // window's answer; the window handles every other message as it would.
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The text may have changed without the pointer moving.
    void Refresh();

private:
    void Relay(UINT message, WPARAM wParam, LPARAM lParam);
    bool Notify(LPARAM lParam, LRESULT& result);
    // Whether the tooltip window is there, made on first use.
    bool Made();
    void Drop();
    void Raise(std::string text);

    HWND window_;
    HWND tip_; // null until a text first shows
    std::function<std::string(int, int)> textAt_;
    POINT at_{0, 0};
    UINT_PTR tool_ = 0; // 0: no tool now
    UINT_PTR nextTool_ = 1;
    std::string text_;
    std::wstring shown_; // kept while the tooltip may read it
};

} // namespace ui::win32
