#pragma once
// The report-style list view. Rows are plain records (a caption, cells and a
// 64-bit Data value) in a vector behind a Qt model, so filling and sorting
// thousands of rows stays cheap; cells hold bytes in the narrow encoding and are
// converted to QString only to be drawn.

#include "platform/ui/qt/types.h"

#include <QAbstractTableModel>
#include <QTreeView>
#include <algorithm>
#include <deque>
#include <vector>

namespace ui {

class TListItems;
class TListView;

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
    TListView* ListView() const;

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

struct TListColumn {
    int Index;
    std::string Caption;
    int Width;
    TAlignment Alignment;
};

// The rows of a list view. New rows are announced to the view in one batch when
// control returns to the event loop (or before anything asks the view about
// them), so a fill of thousands of rows costs one model notification.
class TListItems : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TListItems(TListView* view);
    ~TListItems() override;

    TListItem* Add();
    void Clear();
    int Count() const { return static_cast<int>(rows_.size()); }
    TListItem* Item(int index) const;
    TListItem* operator[](int index) const { return Item(index); }
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

    // Announces rows added since the last batch.
    void Flush();
    // Reorders the rows stably by `less(const TListItem*, const TListItem*)`;
    // the view keeps its selection on the same rows.
    template <class Less> void Sort(Less&& less);

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    friend class TListItem;
    friend class TListView;
    void ItemChanged(TListItem* item);
    void ScheduleFlush();
    void BeginSort();
    void EndSort();
    QModelIndexList sortPersistent_;
    std::vector<TListItem*> sortPersistentItems_;

    TListView* view_;
    // The rows live in add order in `storage_`, which keeps their addresses;
    // `rows_` is the display order. Rows filled together sit together in
    // memory, which is what a sort over thousands of them runs on.
    std::deque<TListItem> storage_;
    std::vector<TListItem*> rows_;
    int announced_ = 0;
    int updating_ = 0;
    bool flushQueued_ = false;
};

template <class Less> void TListItems::Sort(Less&& less) {
    BeginSort();
    std::stable_sort(rows_.begin(), rows_.end(),
                     [&less](const TListItem* a, const TListItem* b) { return less(a, b); });
    EndSort();
}

class TListView : public QTreeView {
    Q_OBJECT
public:
    TListView(QWidget* parent, const char* name);

    TListItems* Items() const { return items_; }
    TListColumn* AddColumn(const std::string& caption, int width, TAlignment alignment);
    const std::vector<TListColumn>& Columns() const { return columns_; }

    TListItem* Selected() const;
    int SelCount() const;
    // Selects `item` alone, or clears the selection for nullptr.
    void SetSelected(TListItem* item);

    // Sorts the rows through OnCompare (Data 0): Item1 before Item2 when
    // Compare is negative. Rows that compare equal keep their order.
    bool AlphaSort();

    std::function<void(TObject* Sender, TListItem* Item1, TListItem* Item2, int Data, int& Compare)>
        OnCompare;
    std::function<void(TObject* Sender, TListItem* Item, bool Selected)> OnSelectItem;
    std::function<void(TObject* Sender, TListColumn* Column)> OnColumnClick;
    TNotifyEvent OnDblClick;

    // Starts the in-place edit of a row's caption, as a slow click or F2 does.
    void EditCaption(TListItem* item);

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

    TListItems* items_;
    std::vector<TListColumn> columns_;
    bool clearing_ = false;
    friend class TListItems;
};

} // namespace ui
