#pragma once
// The report-style list view. Rows are plain records (a caption, cells and a
// 64-bit Data value) in a vector behind a Qt model, so filling and sorting
// thousands of rows stays cheap; cells hold bytes in the narrow encoding and are
// converted to QString only to be drawn.

#include "platform/vcl/types.h"

#include <QAbstractTableModel>
#include <QTreeView>
#include <memory>
#include <vector>

namespace vcl {

class TListItems;
class TListView;

// The cells after the caption, in column order.
class TSubItems {
public:
    void Add(std::string text);
    const std::string& operator[](std::size_t index) const { return cells_.at(index); }
    void Set(std::size_t index, std::string text);
    std::size_t Count() const { return cells_.size(); }

private:
    friend class TListItem;
    class TListItem* item_ = nullptr;
    std::vector<std::string> cells_;
};

class TListItem {
public:
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    TSubItems& SubItems() { return subItems_; }
    const TSubItems& SubItems() const { return subItems_; }
    // A value the program keeps beside the row, invisible to the user.
    std::uint64_t Data = 0;
    int Index() const { return index_; }
    bool Selected() const;
    void SetSelected(bool selected);
    TListView* ListView() const;

    // The text of column `column`: 0 is the caption, k the k-th cell; "" past the end.
    const std::string& ColumnText(int column) const;

private:
    friend class TListItems;
    friend class TSubItems;

public:
    // Rows are made by TListItems::Add.
    explicit TListItem(TListItems* owner);

private:
    void Changed();

    TListItems* owner_;
    int index_ = -1;
    std::string caption_;
    TSubItems subItems_;
};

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
    // Reorders the rows stably with a "less than" given as a sign.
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
    void SortRows(const std::function<bool(const TListItem*, const TListItem*)>& less);

    TListView* view_;
    std::vector<std::unique_ptr<TListItem>> rows_;
    int announced_ = 0;
    int updating_ = 0;
    bool flushQueued_ = false;
};

template <class Less> void TListItems::Sort(Less&& less) {
    SortRows(std::forward<Less>(less));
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
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

    TListItems* items_;
    std::vector<TListColumn> columns_;
    bool clearing_ = false;
    friend class TListItems;
};

} // namespace vcl
