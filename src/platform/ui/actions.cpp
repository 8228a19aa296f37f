#include "platform/ui/actions.h"

#include "platform/ui/backend.h"
#include "platform/ui/dispatch.h"

#include <algorithm>

namespace ui {

TImageList::TImageList(TComponent* owner, int width, int height)
    : TComponent(owner), width_(width), height_(height) {}

void TImageList::Add(const TBitmap& image) {
    images_.push_back(image);
}

const TBitmap* TImageList::Bitmap(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return &images_[static_cast<std::size_t>(index)];
}

TAction::TAction(TComponent* owner, std::string_view name) : TComponent(owner) {
    SetName(name);
}

void TAction::Setup(const std::string& category, const std::string& caption,
                    const std::string& hint, int imageIndex, TShortCut shortcut,
                    const TImageList* images) {
    Category = category;
    Caption = caption;
    Hint = hint;
    ImageIndex = imageIndex;
    ShortCut = shortcut;
    Images = images;
    Changed();
}

void TAction::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Changed();
}

std::string TAction::MenuText() const {
    // The key name after a tab is what menus show at the right of an item; no
    // platform shortcut is registered, the owning form matches the key itself.
    const std::string keyName = ShortCutToText(ShortCut);
    return keyName.empty() ? Caption : Caption + "\t" + keyName;
}

std::string TAction::ToolTip() const {
    const std::string keyName = ShortCutToText(ShortCut);
    return keyName.empty() ? Hint : Hint + " (" + keyName + ")";
}

const TBitmap* TAction::Picture() const {
    return Images ? Images->Bitmap(ImageIndex) : nullptr;
}

bool TAction::Execute() {
    if (!OnExecute)
        return false;
    Dispatch([this] { OnExecute(this); });
    return true;
}

void TAction::AddClient(const void* client, std::function<void()> changed) {
    clients_.emplace_back(client, std::move(changed));
}

void TAction::RemoveClient(const void* client) {
    std::erase_if(clients_, [client](const auto& entry) { return entry.first == client; });
}

void TAction::Changed() {
    const auto clients = clients_;
    for (const auto& [client, changed] : clients)
        changed();
}

TActionManager::TActionManager(TComponent* owner, TImageList* images)
    : TComponent(owner), images_(images) {}

TActionMainMenuBar::TActionMainMenuBar(TWinControl* parent, std::string_view name)
    : TWinControl(parent, name) {
    std::unique_ptr<TMenuBarPeer> peer = Backend().CreateMenuBarPeer(*this);
    menuPeer_ = peer.get();
    AttachPeer(std::move(peer));
}

void TActionMainMenuBar::AddMenu(const std::string& caption, const std::vector<TAction*>& items) {
    menuPeer_->AddMenu(caption, items);
}

bool TActionMainMenuBar::Placed() const {
    return TWinControl::Placed() && !(menuPeer_ && menuPeer_->InFrame());
}

void TActionMainMenuBar::Loaded() {
    // The layout counts the bar in its parent's client area. Where the
    // platform shows it in the window's frame, the client area is what the
    // layout gives below the bar, so that every pane keeps the place and size
    // the layout gives it.
    TWinControl* parent = Parent();
    if (parent && menuPeer_ && menuPeer_->InFrame() && Visible() && Align() == alTop)
        parent->SetHeight(std::max(0, parent->Height() - Height()));
}

void TActionMainMenuBar::SetColorMap(TColor highlight, TColor unused, TColor buttonSelected) {
    menuPeer_->SetColorMap(highlight, unused, buttonSelected);
}

} // namespace ui
