#pragma once
// The Win32 back end: the peers of the windowed controls as windows of the
// system (our own window class for forms and containers, the common controls
// for the rest), a canvas over a GDI device context and the application's
// message loop. Only this folder, the program's start-up and the Win32-only
// tests include it.

#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/win32/fonts.h"
#include "platform/ui/win32/gdi.h"
#include "platform/ui/win32/graphics.h"
#include "platform/ui/win32/messageloop.h"
#include "platform/ui/win32/tooltip.h"
#include "platform/ui/win32/types.h"
#include "platform/ui/win32/window.h"

#include <memory>
#include <string_view>

namespace ui::win32 {

// The peers of the windowed controls, each made in the file of this folder
// named as the layer's header of its control: the form's in form.cpp, the
// menu bar's in actions.cpp, the list view's and the status bar's in
// comctrls.cpp, the button's, the static text's and the memo's in
// stdctrls.cpp; a container is a window of our own class, in window.cpp. The
// rest of the back end is backend.cpp's.
class Win32Peers : public TBackend {
public:
    std::unique_ptr<TControlPeer> CreateContainerPeer(TWinControl& control) override;
    std::unique_ptr<TControlPeer> CreateStatusBarPeer(TStatusBar& bar) override;
    std::unique_ptr<TControlPeer> CreateStaticTextPeer(TStaticText& text) override;
    std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) override;
    std::unique_ptr<TMenuBarPeer> CreateMenuBarPeer(TActionMainMenuBar& bar) override;
    std::unique_ptr<TMemoPeer> CreateMemoPeer(TMemo& memo) override;
    std::unique_ptr<TListViewPeer> CreateListViewPeer(TListView& list) override;
    std::unique_ptr<TButtonPeer> CreateButtonPeer(TButtonControl& button) override;
};

// Whether the system's menus blend a 32-bit item picture by its alpha, as
// Windows does from Vista on. Older Windows and Wine copy an item picture's
// pixels as they are, and invert them on the highlighted item: there the menu
// leaves each picture to the window (HBMMENU_CALLBACK), which blends it over
// the item. Tests say which for the menus made after.
bool MenusBlendPictures();
void SetMenusBlendPictures(bool blend);

// The control values every window takes alike, for a peer interface `Base`.
template <class Base> class Win32Peer : public Base, public Win32PeerBase {
public:
    // Takes the window made for `control` and ties it to this peer.
    Win32Peer(TWinControl& control, HWND window);
    ~Win32Peer() override;
    HWND Window() const override { return window_; }
    TWinControl* Control() const override { return &control_; }

    void SetBounds(const TRect& bounds) override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void SetCaption(std::string_view utf8) override;
    void SetFont(const TFont& font) override;
    void SetColor(TColor color) override;
    void SetCursor(TCursor cursor) override;
    void SetHint(std::string_view utf8) override;
    void Invalidate(const TRect& rect) override;
    void SetFocus() override;
    bool Focused() const override;
    void SetTabOrderAfter(TControlPeer* previous) override;
    void SetTabStop(bool tabStop) override;

protected:
    TWinControl& control_;
    HWND window_;
    TColor color_ = clBtnFace;
};

} // namespace ui::win32
