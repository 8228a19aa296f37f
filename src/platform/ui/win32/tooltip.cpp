#include "platform/ui/win32/tooltip.h"

#include "platform/ui/win32/fonts.h"
#include "platform/ui/win32/window.h"

#include <commctrl.h>

#include <utility>

namespace ui::win32 {

WindowTip::WindowTip(HWND window, std::function<std::string(int x, int y)> textAt)
    : window_(window), tip_(nullptr), textAt_(std::move(textAt)) {}

bool WindowTip::Made() {
    // Made when the pointer first rests on a text: a form has a window of our
    // own for each container, most of which never show a tip,
    // and each tooltip is one more window for every start to make.
    if (!tip_) {
        tip_ =
            CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, Instance(), nullptr);
        // The tooltip's own font may lack Hangul where no font is linked to it
        // (Wine): the layer's font picks a face that has it.
        if (tip_)
            SendMessageW(tip_, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(TFont{})), FALSE);
    }
    return tip_ != nullptr;
}

WindowTip::~WindowTip() {
    if (tip_)
        DestroyWindow(tip_);
}

bool WindowTip::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSELEAVE)
        Relay(message, wParam, lParam);
    return message == WM_NOTIFY && Notify(lParam, result);
}

void WindowTip::Relay(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSELEAVE) {
        // Coming back is entering anew, with the pause before the tip.
        Drop();
        return;
    }
    if (message == WM_MOUSEMOVE) {
        at_ = MousePoint(lParam);
        std::string text = textAt_(at_.x, at_.y);
        // A tooltip asks for the text of a tool once, when it shows: another
        // text is another tool, which the pointer has just entered.
        if (tool_ ? text != text_ : !text.empty()) {
            Drop();
            if (!text.empty())
                Raise(std::move(text));
        }
    }
    if (!tool_)
        return;
    MSG msg{window_,           message, wParam, lParam, static_cast<DWORD>(GetMessageTime()),
            MousePoint(lParam)};
    ClientToScreen(window_, &msg.pt);
    SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

bool WindowTip::Notify(LPARAM lParam, LRESULT& result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!tip_ || header->hwndFrom != tip_ || header->code != TTN_GETDISPINFOW)
        return false;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    shown_ = Wide(text_);
    info->lpszText = shown_.data();
    info->hinst = nullptr;
    result = 0;
    return true;
}

void WindowTip::Refresh() {
    if (!tool_)
        return;
    std::string text = textAt_(at_.x, at_.y);
    if (text.empty()) {
        Drop();
        return;
    }
    text_ = std::move(text);
    // A tip on the screen asks again.
    SendMessageW(tip_, TTM_UPDATE, 0, 0);
}

void WindowTip::Drop() {
    if (!tool_)
        return;
    SendMessageW(tip_, TTM_POP, 0, 0);
    TOOLINFOW tool{};
    tool.cbSize = sizeof(TOOLINFOW);
    tool.hwnd = window_;
    tool.uId = tool_;
    SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    tool_ = 0;
    text_.clear();
}

void WindowTip::Raise(std::string text) {
    if (!Made())
        return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof(TOOLINFOW);
    tool.hwnd = window_;
    tool.uId = nextTool_++;
    // The whole client area, whatever size the window takes later.
    tool.rect = {0, 0, 0x7FFF, 0x7FFF};
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    if (SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool))) {
        tool_ = tool.uId;
        text_ = std::move(text);
    }
}

} // namespace ui::win32
