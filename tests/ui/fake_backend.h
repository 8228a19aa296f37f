#pragma once
// A back end without a toolkit for the layer's own tests: its peers record
// what the controls tell them, texts measure 6 pixels a character by 13 a
// line, posted work waits until the test runs it, and a modal loop runs the
// posted work until the form ends it.

#include "platform/ui/backend.h"
#include "platform/ui/component.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace fake {

struct PeerState {
    ui::TRect bounds;
    int moves = 0; // bounds stated after the first
    bool visible = false;
    bool enabled = true;
    std::string caption;
    ui::TCursor cursor = ui::crDefault;
    std::string hint;
    int invalidations = 0;
    int minClientHeight = 0; // a form's
    int centrings = 0;       // a form's: the shows it was centred at
    bool maximizeBox = true; // a form's, as its border was last set
    bool isDefault = false;  // a button's
    int scrollsToTop = 0;    // a list's
};

class Backend : public ui::TBackend {
public:
    Backend();
    ~Backend() override;

    // Runs posted work until none is left.
    void RunPosted();
    std::deque<std::function<void()>> posted;
    // Peers that exist, by the control's name.
    PeerState* Peer(const std::string& name);
    std::vector<std::pair<std::string, PeerState*>> peers;
    // The peer that was last given the keyboard, while it exists.
    const PeerState* focused = nullptr;

    std::unique_ptr<ui::TControlPeer> CreateContainerPeer(ui::TWinControl& control) override;
    std::unique_ptr<ui::TControlPeer> CreateStatusBarPeer(ui::TStatusBar& bar) override;
    std::unique_ptr<ui::TControlPeer> CreateStaticTextPeer(ui::TStaticText& text) override;
    std::unique_ptr<ui::TFormPeer> CreateFormPeer(ui::TForm& form) override;
    std::unique_ptr<ui::TMenuBarPeer> CreateMenuBarPeer(ui::TActionMainMenuBar& bar) override;
    std::unique_ptr<ui::TMemoPeer> CreateMemoPeer(ui::TMemo& memo) override;
    std::unique_ptr<ui::TListViewPeer> CreateListViewPeer(ui::TListView& list) override;
    ui::TSize TextExtent(const ui::TFont& font, std::string_view utf8, int wrapWidth) override;
    std::unique_ptr<ui::TButtonPeer> CreateButtonPeer(ui::TButtonControl& button) override;
    // A message box's loop keeps "title: message" here, and Enter answers it.
    std::vector<std::string> boxes;
    std::vector<const ui::TComponent*> boxOwners;
    ui::TFont MessageFont() override { return {"Message", -12}; }
    // A picture of 32 by 32 pixels, each the icon's number.
    ui::TBitmap MessageIcon(ui::TMsgDlgIcon icon) override;
    std::uint32_t ColorToRGB(ui::TColor color) override { return color & 0xFFFFFF; }
    void SetApplicationTitle(std::string_view) override {}
    void SetApplicationId(std::string_view) override {}
    int RunMessageLoop() override { return 0; }
    void Shutdown() override {}
    void QuitMessageLoop() override {}
    void Post(std::function<void()> work) override { posted.push_back(std::move(work)); }
    void SetIdleHandler(std::function<void()>) override {}

private:
    ui::TBackend* previous_ = nullptr;
};

} // namespace fake
