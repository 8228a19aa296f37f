#include "platform/ui/listitems.h"

namespace ui {

namespace {
const std::string kEmpty;
}

// ---- TSubItems / TListItem ----

void TSubItems::Add(std::string text) {
    item_->texts_.push_back(std::move(text));
    item_->Changed();
}

void TSubItems::Set(std::size_t index, std::string text) {
    item_->texts_.at(index + 1) = std::move(text);
    item_->Changed();
}

TListItem::TListItem(TListItems* owner) : owner_(owner) {
    // One allocation for the texts: the caption and a cell per further column.
    texts_.reserve(std::max<std::size_t>(owner ? owner->columns_ : 0, 1));
    texts_.emplace_back();
}

void TListItem::SetCaption(std::string caption) {
    texts_.front() = std::move(caption);
    Changed();
}

void TListItem::Changed() {
    if (owner_)
        owner_->ItemChanged(this);
}

const std::string& TListItem::EmptyText() {
    return kEmpty;
}

bool TListItem::Selected() const {
    return owner_ && owner_->Selected() == this;
}

void TListItem::SetSelected(bool selected) {
    if (!owner_)
        return;
    if (selected)
        owner_->SetSelected(this);
    else if (Selected())
        owner_->SetSelected(nullptr);
}

// ---- TListItems ----

TListItem* TListItems::Add() {
    TListItem* item = &storage_.emplace_back(this);
    rows_.push_back(item);
    item->index_ = static_cast<int>(rows_.size()) - 1;
    if (!flushQueued_) {
        flushQueued_ = true;
        peer_.PostFlush();
    }
    return item;
}

void TListItems::Clear() {
    const bool wasClearing = clearing_;
    clearing_ = true;
    peer_.BeginReset();
    selected_ = nullptr;
    rows_.clear();
    storage_.clear();
    announced_ = 0;
    peer_.EndReset();
    clearing_ = wasClearing;
}

TListItem* TListItems::Item(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return rows_[static_cast<std::size_t>(index)];
}

void TListItems::EndUpdate() {
    if (updating_ > 0 && --updating_ == 0)
        Flush();
}

void TListItems::Flush() {
    if (updating_ > 0 || announced_ >= Count())
        return;
    peer_.BeginInsertRows(announced_, Count() - 1);
    announced_ = Count();
    peer_.EndInsertRows();
}

int TListItems::FindCaption(std::string_view typed, int start) const {
    // Folding ASCII only: the other bytes of UTF-8 are compared as they are,
    // and so never match half a character.
    const auto fold = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    const int count = announced_;
    if (count == 0)
        return -1;
    start = start < 0 || start >= count ? 0 : start;
    for (int n = 0; n < count; ++n) {
        const int row = (start + n) % count;
        const std::string& caption = rows_[static_cast<std::size_t>(row)]->Caption();
        if (caption.size() >= typed.size() &&
            std::equal(typed.begin(), typed.end(), caption.begin(),
                       [&](char a, char b) { return fold(a) == fold(b); }))
            return row;
    }
    return -1;
}

void TListItems::PostedFlush() {
    flushQueued_ = false;
    Flush();
}

void TListItems::ItemChanged(TListItem* item) {
    // Rows not yet announced are read by the view when they are.
    if (item->index_ < 0 || item->index_ >= announced_)
        return;
    peer_.RowChanged(item->index_);
}

void TListItems::Renumber() {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i]->index_ = static_cast<int>(i);
}

void TListItems::SetSelected(TListItem* item) {
    Flush();
    peer_.SelectRow(item ? item->Index() : -1);
}

void TListItems::SelectionMovedTo(TListItem* item) {
    // The native control may drop its selection while the rows go; that is
    // no deselection by the user.
    if (clearing_ || item == selected_)
        return;
    TListItem* lost = selected_;
    selected_ = item;
    if (lost)
        peer_.ItemSelected(lost, false);
    // A handler of that report may have moved the selection on or emptied the
    // list; the newer move reports itself, and a row that is gone is not
    // reported at all.
    if (item && selected_ == item)
        peer_.ItemSelected(item, true);
}

} // namespace ui
