#pragma once
// The rows of a report-style list view and the rules every back end must answer
// alike: add order and display order, the batching of new rows, the stable
// sort, the selection reports and the commit of an in-place edit. Rows are
// plain records (a caption, cells and a 64-bit Data value); cells hold bytes in
// the narrow encoding, which the back end converts only to draw them. The back
// end's view learns of changes through TListItemsPeer; the native control's
// selection comes back through TListView::PeerSelectionMoved, which hands it
// to TListItems::SelectionMovedTo.

#include "platform/ui/rules.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

class TListItems;
class TListItem;

// The cells after the caption, in column order: a view of the row's texts.
class TSubItems {
public:
    void Add(std::string text);
    const std::string& operator[](std::size_t index) const;
    // Without the bounds check, for callers that checked Count().
    const std::string& Cell(std::size_t index) const;
    void Set(std::size_t index, std::string text);
    std::size_t Count() const;

private:
    friend class TListItem;
    explicit TSubItems(TListItem* item) : item_(item) {}
    TListItem* item_;
};

class TListItem {
public:
    // Rows are made by TListItems::Add.
    explicit TListItem(TListItems* owner);
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;

    const std::string& Caption() const { return texts_.front(); }
    void SetCaption(std::string caption);
    TSubItems& SubItems() { return subItems_; }
    const TSubItems& SubItems() const { return subItems_; }
    int Index() const { return index_; }
    bool Selected() const;
    void SetSelected(bool selected);

    // Ends an in-place edit of the caption: `shown` is the text the editor
    // started from, `edited` the one it ends with (CommittedCaption's rule). A
    // commit that leaves the bytes as they were changes nothing.
    template <class Text, class ToBytes>
    void CommitCaption(const Text& shown, const Text& edited, ToBytes&& toBytes);

    // The text of column `column`: 0 is the caption, k the k-th cell; "" past the end.
    // Inline: sorting calls it twice for every comparison.
    const std::string& ColumnText(int column) const {
        if (column >= 0 && static_cast<std::size_t>(column) < texts_.size())
            return texts_[static_cast<std::size_t>(column)];
        return EmptyText();
    }
    static const std::string& EmptyText();

    // A value the program keeps beside the row, invisible to the user.
    std::uint64_t Data = 0;

private:
    friend class TListItems;
    friend class TSubItems;
    void Changed();

    // The caption, then the cells: one array, so that a row's texts are one
    // step away from the row when thousands of rows are sorted.
    std::vector<std::string> texts_;
    TListItems* owner_;
    int index_ = -1;
    TSubItems subItems_{this};
};

inline const std::string& TSubItems::operator[](std::size_t index) const {
    return item_->texts_.at(index + 1);
}
inline const std::string& TSubItems::Cell(std::size_t index) const {
    return item_->texts_[index + 1];
}
inline std::size_t TSubItems::Count() const {
    return item_->texts_.size() - 1;
}

// What a list's rows tell the view that shows them, and ask of it. Row
// numbers are display positions; the view shows only rows already announced.
class TRowsView {
public:
    // Rows first..last (announced together) are about to appear / have appeared.
    virtual void BeginInsertRows(int first, int last) = 0;
    virtual void EndInsertRows() = 0;
    // Every row is about to go / has gone.
    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
    // The texts of an announced row changed.
    virtual void RowChanged(int row) = 0;
    // The rows are about to be / have been put in another order.
    virtual void BeginReorder() = 0;
    virtual void EndReorder() = 0;
    // Puts the native selection on `row` alone, or clears it for -1. The native
    // control reports the result back as it does the user's own clicks and
    // keys (TListView::PeerSelectionMoved, then SelectionMovedTo).
    virtual void SelectRow(int row) = 0;

protected:
    ~TRowsView() = default;
};

// The rows' owner: the view, and what only the list itself decides.
class TListItemsPeer : public TRowsView {
public:
    // Calls TListItems::PostedFlush once control is back in the event loop.
    virtual void PostFlush() = 0;
    // A row lost (false) or gained (true) the selection: the list's OnSelectItem.
    virtual void ItemSelected(TListItem* item, bool selected) = 0;

protected:
    ~TListItemsPeer() = default;
};

// The rows of a list view. New rows are announced to the view in one batch when
// control returns to the event loop (or before anything asks the view about
// them), so a fill of thousands of rows costs one notification.
class TListItems {
public:
    explicit TListItems(TListItemsPeer& peer) : peer_(peer) {}
    TListItems(const TListItems&) = delete;
    TListItems& operator=(const TListItems&) = delete;

    TListItem* Add();
    // Removes every row. Rows going away are not deselected by the user:
    // nothing is reported.
    void Clear();
    int Count() const { return static_cast<int>(rows_.size()); }
    TListItem* Item(int index) const;
    TListItem* operator[](int index) const { return Item(index); }
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

    // Announces rows added since the last batch.
    void Flush();
    // The flush the peer was asked for with PostFlush.
    void PostedFlush();
    // How many rows the view has been told of.
    int Announced() const { return announced_; }
    // What typing in the list finds: the first row the view has been told of,
    // from `start` on and round from the top, whose caption begins with
    // `typed` (UTF-8), letters A to Z in either case; -1 for none. How the
    // keys typed make up `typed` (and when it starts anew) is the system's.
    int FindCaption(std::string_view typed, int start) const;

    // AlphaSort's rule over `compare(Item1, Item2, Data, int& Compare)`: Data is
    // 0, Item1 goes before Item2 when Compare is negative, and rows that compare
    // equal keep their order.
    template <class Compare> void SortByCompare(Compare&& compare);

    TListItem* Selected() const { return selected_; }
    int SelCount() const { return selected_ ? 1 : 0; }
    // Selects `item` alone, or clears the selection for nullptr, through the
    // native control.
    void SetSelected(TListItem* item);
    // The native control's selection is now on `item` (nullptr: on no row).
    // The row that lost the selection is reported before the one that gained it.
    void SelectionMovedTo(TListItem* item);

    // Lets a new row reserve room for the texts of this many columns at once.
    void SetColumnCount(std::size_t columns) { columns_ = columns; }

private:
    friend class TListItem;
    void ItemChanged(TListItem* item);
    void Renumber();

    TListItemsPeer& peer_;
    // The rows live in add order in `storage_`, which keeps their addresses;
    // `rows_` is the display order. Rows filled together sit together in
    // memory, which is what a sort over thousands of them runs on.
    std::deque<TListItem> storage_;
    std::vector<TListItem*> rows_;
    TListItem* selected_ = nullptr;
    std::size_t columns_ = 0;
    int announced_ = 0;
    int updating_ = 0;
    bool flushQueued_ = false;
    bool clearing_ = false;
};

template <class Text, class ToBytes>
void TListItem::CommitCaption(const Text& shown, const Text& edited, ToBytes&& toBytes) {
    std::string caption = CommittedCaption(Caption(), shown, edited, toBytes);
    if (caption != Caption())
        SetCaption(std::move(caption));
}

template <class Compare> void TListItems::SortByCompare(Compare&& compare) {
    Flush();
    peer_.BeginReorder();
    // One lambda around the handler: a further layer costs a text sort of
    // thousands of rows a fifth of its time.
    std::stable_sort(rows_.begin(), rows_.end(), [&compare](TListItem* a, TListItem* b) {
        int result = 0;
        compare(a, b, 0, result);
        return result < 0;
    });
    Renumber();
    peer_.EndReorder();
}

} // namespace ui
