#include "platform/ui/actions.h"

#include "platform/ui/backend.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/stdctrls.h"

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

TToolButton::TToolButton(TWinControl* parent, std::string_view name, TToolButtonStyle style,
                         TAction* action)
    : TGraphicControl(parent, name), style_(style),
      action_(style == tbsSeparator ? nullptr : action) {
    if (style == tbsSeparator)
        SetEnabled(false);
    if (action_) {
        actionAlive_ = action_->Alive();
        action_->AddClient(this, [this] { ActionChanged(); });
        ActionChanged();
    }
}

TToolButton::~TToolButton() {
    if (TAction* action = Action())
        action->RemoveClient(this);
}

void TToolButton::ActionChanged() {
    const TAction* action = Action();
    SetEnabled(action->Enabled());
    SetCaption(StripHotkey(action->Caption));
    SetHint(action->ToolTip());
    if (!Enabled())
        held_ = false;
    Invalidate();
}

void TToolButton::Click() {
    if (TAction* action = Action(); action && action->Enabled())
        action->Execute();
    else
        TGraphicControl::Click();
}

void TToolButton::SetState(bool& flag, bool on) {
    if (flag == on)
        return;
    flag = on;
    Invalidate();
}

void TToolButton::CMMouseEnter() {
    SetState(hot_, true);
}

void TToolButton::CMMouseLeave() {
    SetState(hot_, false);
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft && Enabled())
        SetState(held_, true);
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft)
        SetState(held_, false);
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

TAccessibleRole TToolButton::AccessibleRole() const {
    return style_ == tbsButton ? arButton : arSeparator;
}

TAccessibleState TToolButton::AccessibleState() const {
    return (Raised() ? asHot : 0u) | (Sunken() ? asPressed : 0u);
}

namespace {

// A disabled button's picture: its own pixels at a third of their opacity.
TBitmap Faded(const TBitmap& picture) {
    TBitmap faded = picture;
    for (int y = 0; y < faded.Height(); ++y)
        for (int x = 0; x < faded.Width(); ++x) {
            const TPixel pixel = faded.Pixel(x, y);
            faded.SetPixel(x, y, (((pixel >> 24) * 96 / 255) << 24) | (pixel & 0xFFFFFFu));
        }
    return faded;
}

} // namespace

void TToolButton::Paint(TCanvas& canvas) {
    const TRect r = ClientRect();
    canvas.BrushColor = Color();
    canvas.FillRect(r);
    if (style_ == tbsSeparator) {
        // An etched line down the middle.
        const int x = r.Width() / 2 - 1;
        canvas.PenColor = clBtnShadow;
        canvas.Line({x, 2}, {x, r.Height() - 3});
        canvas.PenColor = clBtnHighlight;
        canvas.Line({x + 1, 2}, {x + 1, r.Height() - 3});
        return;
    }
    if (Raised())
        DrawBevel(canvas, r, Sunken() ? bvLowered : bvRaised);
    const TBitmap* picture = Action() ? Action()->Picture() : nullptr;
    if (!picture || picture->Empty())
        return;
    const int shift = Sunken() ? 1 : 0;
    const int x = (r.Width() - picture->Width()) / 2 + shift;
    const int y = (r.Height() - picture->Height()) / 2 + shift;
    if (Enabled())
        canvas.Draw(x, y, *picture);
    else
        canvas.Draw(x, y, Faded(*picture));
}

TToolBar::TToolBar(TWinControl* parent, std::string_view name) : TWinControl(parent, name) {
    AttachPeer(Backend().CreatePeer(*this, pkContainer));
    SetHeight(ButtonHeight + 2);
    SetShowHint(true);
}

TToolButton* TToolBar::Place(TToolButton* button, int width) {
    button->SetBounds(next_, 1, width, ButtonHeight);
    next_ += width;
    return button;
}

TToolButton* TToolBar::AddButton(const char* name, TAction* action) {
    return Place(new TToolButton(this, name, TToolButton::tbsButton, action), ButtonWidth);
}

TToolButton* TToolBar::AddSeparator(const char* name) {
    return Place(new TToolButton(this, name, TToolButton::tbsSeparator, nullptr), SeparatorWidth);
}

} // namespace ui
