#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/keyboard.h"

#include "platform/ui/backend.h"
#include "platform/ui/dispatch.h"

namespace ui {

TListView::TListView(TWinControl* parent, std::string_view name)
    : TWinControl(parent, name), items_(*this) {
    SetTabStop(true);
    std::unique_ptr<TListViewPeer> peer = Backend().CreateListViewPeer(*this);
    listPeer_ = peer.get();
    AttachPeer(std::move(peer));
}

TListView::~TListView() {
    // The window reads the rows, which go before the base class's end.
    listPeer_ = nullptr;
    DestroyPeer();
}

TListColumn* TListView::AddColumn(const std::string& caption, int width, TAlignment alignment) {
    const int index = static_cast<int>(columns_.size());
    columns_.push_back({index, caption, width, alignment});
    items_.SetColumnCount(columns_.size());
    if (listPeer_)
        listPeer_->ColumnAdded(index);
    return &columns_.back();
}

bool TListView::AlphaSort() {
    if (!OnCompare)
        return false;
    items_.SortByCompare([this](TListItem* a, TListItem* b, int data, int& compare) {
        OnCompare(this, a, b, data, compare);
    });
    return true;
}

void TListView::EditCaption(TListItem* item) {
    items_.Flush();
    if (item && listPeer_)
        listPeer_->EditCaption(item->Index());
}

void TListView::PeerSelectionMoved(int row) {
    Dispatch([&] { items_.SelectionMovedTo(row < 0 ? nullptr : items_.Item(row)); });
}

void TListView::PeerColumnClicked(int column) {
    if (!OnColumnClick || column < 0 || static_cast<std::size_t>(column) >= columns_.size())
        return;
    Dispatch([&] { OnColumnClick(this, &columns_[static_cast<std::size_t>(column)]); });
}

TListView::TEditorKey TListView::EditorKey(TShortCut key) {
    // Whatever modifiers are held, as the systems' own editors do.
    switch (key & 0xFF) {
    case VK_RETURN:
    case VK_TAB:
        return ekCommit;
    case VK_ESCAPE:
        return ekCancel;
    default:
        return ekEdit;
    }
}

void TListView::PeerDoubleClicked() {
    if (OnDblClick)
        Dispatch([this] { OnDblClick(this); });
}

void TListView::PeerKeyDown() {
    items_.Flush();
}

void TListView::BeginInsertRows(int first, int last) {
    if (listPeer_)
        listPeer_->BeginInsertRows(first, last);
}
void TListView::EndInsertRows() {
    if (listPeer_)
        listPeer_->EndInsertRows();
}
void TListView::BeginReset() {
    if (!listPeer_)
        return;
    // The editor names its row by position: left open over a refilled list,
    // its commit would rename whatever row now stands there.
    listPeer_->CancelEdit();
    listPeer_->BeginReset();
}
void TListView::EndReset() {
    if (!listPeer_)
        return;
    listPeer_->EndReset();
    // A refilled list starts at its top, not where the old rows were scrolled to.
    listPeer_->ScrollToTop();
}
void TListView::RowChanged(int row) {
    if (listPeer_)
        listPeer_->RowChanged(row);
}
void TListView::BeginReorder() {
    if (listPeer_)
        listPeer_->BeginReorder();
}
void TListView::EndReorder() {
    if (listPeer_)
        listPeer_->EndReorder();
}
void TListView::SelectRow(int row) {
    if (listPeer_)
        listPeer_->SelectRow(row);
}

void TListView::PostFlush() {
    const TAlive alive = Alive();
    PostToLoop([this, alive] {
        if (alive)
            items_.PostedFlush();
    });
}

void TListView::ItemSelected(TListItem* item, bool selected) {
    if (OnSelectItem)
        Dispatch([&] { OnSelectItem(this, item, selected); });
}

// --- TStatusBar -------------------------------------------------------------

TStatusBar::TStatusBar(TWinControl* parent, std::string_view name) : TWinControl(parent, name) {
    AttachPeer(Backend().CreateStatusBarPeer(*this));
}

// --- TToolButton and TToolBar -----------------------------------------------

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
    AttachPeer(Backend().CreateContainerPeer(*this));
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
