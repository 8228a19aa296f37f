#pragma once
// What a window of ours tells assistive technology (screen readers, UI
// automation): the controls the layer draws on it have no window a client
// could ask, so the window answers for them through an accessible object of
// its own, from the layer's description of each.

#include "platform/ui/win32/types.h"

namespace ui::win32 {

// WM_GETOBJECT for a window of our own class: true, with the reference to
// hand back in `result`, when the client asks for the window's client area.
bool AccessibleObjectMessage(HWND window, WPARAM wParam, LPARAM lParam, LRESULT& result);

} // namespace ui::win32
