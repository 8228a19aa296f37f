#pragma once
// The report-style list view on Qt. Its rows and their rules are the neutral
// TListItems; a thin Qt model shows them, so filling and sorting thousands of
// rows stays cheap, and converts the cells' bytes to QString only to draw them.

#include "platform/ui/listitems.h"
#include "platform/ui/qt/types.h"

#include <QAbstractTableModel>
#include <QTreeView>
#include <vector>

namespace ui {

class TListView;

struct TListColumn {
    int Index;
    std::string Caption;
    int Width;
    TAlignment Alignment;
};

// The Qt model over a list view's rows: it reads the neutral rows and passes
// on what they announce.
class TListModel : public QAbstractTableModel, private TListItemsPeer {
    Q_OBJECT
public:
    explicit TListModel(TListView* view);
    ~TListModel() override;

    TListItems& Items() { return items_; }

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    friend class TListView;
    // TListItemsPeer
    void BeginInsertRows(int first, int last) override;
    void EndInsertRows() override;
    void BeginReset() override;
    void EndReset() override;
    void RowChanged(int row) override;
    void BeginReorder() override;
    void EndReorder() override;
    void PostFlush() override;
    void SelectRow(int row) override;
    void ItemSelected(TListItem* item, bool selected) override;

    TListView* view_;
    TListItems items_;
    QModelIndexList sortPersistent_;
    std::vector<TListItem*> sortPersistentItems_;
};

class TListView : public QTreeView {
    Q_OBJECT
public:
    TListView(QWidget* parent, const char* name);

    TListItems* Items() const { return &model_->Items(); }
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
    void SelectionChanged();

    TListModel* model_;
    std::vector<TListColumn> columns_;
    friend class TListModel;
};

} // namespace ui
