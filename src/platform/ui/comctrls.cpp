#include "platform/ui/comctrls.h"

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

} // namespace ui
