#pragma once
// What a back end implements: one peer per windowed control, which makes and
// keeps the platform's window in step with the control's values, and a few
// services (text measuring, system colours). The neutral controls call their
// peer; the peer calls the control back (PeerResized, PaintWindow, the
// mouse) as the platform reports things.

#include "platform/ui/types.h"

#include "platform/ui/graphics.h"
#include "platform/ui/listitems.h"
#include "platform/window_handle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class TWinControl;
class TButtonControl;
class TForm;
class TAction;
class TActionMainMenuBar;
class TMemo;
class TListView;
class TStaticText;
class TStatusBar;

class TControlPeer {
public:
    virtual ~TControlPeer() = default;
    // In the parent's client coordinates (a form: the client area on screen).
    virtual void SetBounds(const TRect& bounds) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetCaption(std::string_view utf8) = 0;
    virtual void SetFont(const TFont& font) = 0;
    virtual void SetColor(TColor color) = 0;
    virtual void SetCursor(TCursor cursor) = 0;
    // The tooltip; "" shows none.
    virtual void SetHint(std::string_view utf8) = 0;
    virtual void Invalidate(const TRect& rect) = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
    // The window comes after `previous` (nullptr: first) when Tab moves on.
    virtual void SetTabOrderAfter(TControlPeer* previous) = 0;
    virtual void SetTabStop(bool tabStop) = 0;
};

class TFormPeer : public TControlPeer {
public:
    // The form's values a window has beyond a control's (position rules are
    // the form's own: the peer asks it when the window first shows).
    virtual void SetBorder(TFormBorderStyle style, bool minimizeBox, bool maximizeBox) = 0;
    virtual void SetStayOnTop(bool stayOnTop) = 0;
    virtual void SetIcon(std::string_view resourceName) = 0;
    // The least client height the user may size the window to.
    virtual void SetMinClientHeight(int height) = 0;
    // Runs the platform's modal loop with the form shown until EndModal.
    virtual void RunModal() = 0;
    virtual void EndModal() = 0;
    virtual platform::HWND Handle() const = 0;
};

class TMenuBarPeer : public TControlPeer {
public:
    virtual void AddMenu(std::string_view caption, const std::vector<TAction*>& items) = 0;
    virtual void SetColorMap(TColor highlight, TColor unused, TColor buttonSelected) = 0;
    // The platform shows the menu bar in the window's frame, above the client
    // area: the layout gives it no room there.
    virtual bool InFrame() const = 0;
};

class TMemoPeer : public TControlPeer {
public:
    virtual void Clear() = 0;
    // One more line at the end (bytes in the narrow encoding).
    virtual void Add(std::string_view line) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    // Which scroll bars show (always), and whether long lines wrap.
    virtual void SetScrollBars(bool horizontal, bool vertical) = 0;
    virtual void SetWordWrap(bool wordWrap) = 0;
};

// A report list that shows the neutral rows.
class TListViewPeer : public TControlPeer, public TRowsView {
public:
    // Column `index` was added at the end.
    virtual void ColumnAdded(int index) = 0;
    // Starts the in-place edit of a row's caption.
    virtual void EditCaption(int row) = 0;
    // Ends an open in-place edit without a commit; nothing when none is open.
    virtual void CancelEdit() = 0;
    // Scrolls to the first row (or, empty, to where the first row will be).
    virtual void ScrollToTop() = 0;
};

// A push button, which the platform draws.
class TButtonPeer : public TControlPeer {
public:
    // Drawn as the button that Enter presses (the form's default button).
    virtual void SetDefault(bool isDefault) = 0;
};

class TBackend {
public:
    virtual ~TBackend() = default;
    // A window that only holds its children and paints them (a panel, the
    // toolbar).
    virtual std::unique_ptr<TControlPeer> CreateContainerPeer(TWinControl& control) = 0;
    // The platform's status bar, with its sizing grip.
    virtual std::unique_ptr<TControlPeer> CreateStatusBarPeer(TStatusBar& bar) = 0;
    // A text of the platform's own (read by assistive technology and from
    // outside as the window's text), wrapped at words.
    virtual std::unique_ptr<TControlPeer> CreateStaticTextPeer(TStaticText& text) = 0;
    virtual std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) = 0;
    virtual std::unique_ptr<TMenuBarPeer> CreateMenuBarPeer(TActionMainMenuBar& bar) = 0;
    virtual std::unique_ptr<TMemoPeer> CreateMemoPeer(TMemo& memo) = 0;
    virtual std::unique_ptr<TListViewPeer> CreateListViewPeer(TListView& list) = 0;
    virtual std::unique_ptr<TButtonPeer> CreateButtonPeer(TButtonControl& button) = 0;
    // The size of a text in a font: its widest line and its lines' height;
    // with wrapWidth > 0 the text breaks at word boundaries within it.
    virtual TSize TextExtent(const TFont& font, std::string_view utf8, int wrapWidth) = 0;
    // The font the system shows messages in.
    virtual TFont MessageFont() = 0;
    // The system's picture for a message of this kind, as a message box shows it.
    virtual TBitmap MessageIcon(TMsgDlgIcon icon) = 0;
    // A system colour as 0xRRGGBB on this platform; explicit colours as they are.
    virtual std::uint32_t ColorToRGB(TColor color) = 0;

    // The application's side of the platform.
    virtual void SetApplicationTitle(std::string_view utf8) = 0;
    // The name the desktop knows the program by (on Linux its desktop entry).
    virtual void SetApplicationId(std::string_view id) = 0;
    virtual int RunMessageLoop() = 0;
    // The program's run is over and its forms are gone: what the back end made
    // of the platform's application goes.
    virtual void Shutdown() = 0;
    virtual void QuitMessageLoop() = 0;
    // Runs `work` once the event that runs now is over.
    virtual void Post(std::function<void()> work) = 0;
    // `idle` runs whenever the loop has nothing more to do and is about to wait.
    virtual void SetIdleHandler(std::function<void()> idle) = 0;
};

// The back end in use. The program installs its platform's at start-up.
TBackend& Backend();
void SetBackend(TBackend* backend);

// What a back end supplies besides its peers, each defined once in its folder:
// Installs the back end for the platform's application, and makes that
// application first where there is none (Qt's QApplication, from the command
// line, which it may take options from); false when the platform cannot show
// windows here, after saying why on standard error. TApplication::Initialize
// calls it.
bool InstallBackend(int& argc, char** argv);
// The bytes of a picture built into the program, found by resource name
// ("about/image1", "actions/2"); nothing when there is no such picture. Each
// back end keeps its pictures its own way (Qt's resources, the executable's
// RCDATA, the source tree's files for a build without windows).
std::optional<std::vector<std::uint8_t>> ResourceBytes(std::string_view name);

// Runs `work` once the event that runs now is over, through the back end in
// use; an error that escapes it goes to the error box, as from any event.
void PostToLoop(std::function<void()> work);

} // namespace ui
