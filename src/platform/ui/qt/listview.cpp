#include "platform/ui/qt/listview.h"

#include "platform/ui/qt/application.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

namespace ui {

// ---- TListModel ----

TListModel::TListModel(TListView* view) : QAbstractTableModel(view), view_(view), items_(*this) {}

TListModel::~TListModel() = default;

void TListModel::BeginInsertRows(int first, int last) {
    beginInsertRows({}, first, last);
}

void TListModel::EndInsertRows() {
    endInsertRows();
}

void TListModel::BeginReset() {
    beginResetModel();
}

void TListModel::EndReset() {
    endResetModel();
    // The view lays itself out later, when the refill is already in: without
    // this it would keep the old scroll position for the new rows.
    view_->scrollToTop();
}

void TListModel::RowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TListModel::BeginReorder() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    sortPersistent_ = persistentIndexList();
    sortPersistentItems_.clear();
    for (const QModelIndex& index : sortPersistent_)
        sortPersistentItems_.push_back(items_.Item(index.row()));
}

void TListModel::EndReorder() {
    // The view keeps its selection and current row on the same rows.
    QModelIndexList after;
    after.reserve(sortPersistent_.size());
    for (qsizetype i = 0; i < sortPersistent_.size(); ++i) {
        TListItem* item = sortPersistentItems_[static_cast<std::size_t>(i)];
        after.push_back(item ? index(item->Index(), sortPersistent_[i].column()) : QModelIndex());
    }
    changePersistentIndexList(sortPersistent_, after);
    sortPersistent_.clear();
    sortPersistentItems_.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TListModel::PostFlush() {
    QMetaObject::invokeMethod(
        this, [this] { items_.PostedFlush(); }, Qt::QueuedConnection);
}

void TListModel::SelectRow(int row) {
    QItemSelectionModel* selection = view_->selectionModel();
    if (row < 0) {
        selection->clearSelection();
        return;
    }
    selection->setCurrentIndex(index(row, 0),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TListModel::ItemSelected(TListItem* item, bool selected) {
    if (view_->OnSelectItem)
        Dispatch([&] { view_->OnSelectItem(view_, item, selected); });
}

int TListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : items_.Announced();
}

int TListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(view_->columns_.size());
}

QVariant TListModel::data(const QModelIndex& index, int role) const {
    const TListItem* item = items_.Item(index.row());
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        if (role == Qt::ToolTipRole && index.column() != 0)
            return {};
        return FromNarrow(item->ColumnText(index.column()));
    case Qt::TextAlignmentRole: {
        const auto& columns = view_->columns_;
        const auto column = static_cast<std::size_t>(index.column());
        if (column < columns.size() && columns[column].Alignment == taRightJustify)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

bool TListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TListItem* item = items_.Item(index.row());
    if (!item || index.column() != 0 || role != Qt::EditRole)
        return false;
    // The editor started from the caption as drawn.
    item->CommitCaption(FromNarrow(item->Caption()), value.toString(),
                        [](const QString& text) { return ToNarrow(text); });
    return true;
}

QVariant TListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const auto& columns = view_->columns_;
    if (orientation != Qt::Horizontal || section < 0 ||
        static_cast<std::size_t>(section) >= columns.size())
        return {};
    const TListColumn& column = columns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return Str(column.Caption);
    if (role == Qt::TextAlignmentRole)
        return QVariant((column.Alignment == taRightJustify ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == 0)
        f |= Qt::ItemIsEditable;
    return f;
}

// ---- TListView ----

TListView::TListView(QWidget* parent, const char* name) : QTreeView(parent) {
    setObjectName(name);
    setAccessibleName(name);
    model_ = new TListModel(this);
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setSortingEnabled(false);
    setTextElideMode(Qt::ElideRight);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setSortIndicatorShown(false);
    header()->setHighlightSections(false);

    // The selection stays visible when the list loses the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TListView::SelectionChanged);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (!OnColumnClick || section < 0 || static_cast<std::size_t>(section) >= columns_.size())
            return;
        Dispatch([&] { OnColumnClick(this, &columns_[static_cast<std::size_t>(section)]); });
    });
}

TListColumn* TListView::AddColumn(const std::string& caption, int width, TAlignment alignment) {
    const int index = static_cast<int>(columns_.size());
    model_->beginInsertColumns({}, index, index);
    columns_.push_back({index, caption, width, alignment});
    model_->Items().SetColumnCount(columns_.size());
    model_->endInsertColumns();
    header()->resizeSection(index, width);
    return &columns_.back();
}

TListItem* TListView::Selected() const {
    return model_->Items().Selected();
}

int TListView::SelCount() const {
    return model_->Items().SelCount();
}

void TListView::SetSelected(TListItem* item) {
    model_->Items().SetSelected(item);
}

bool TListView::AlphaSort() {
    if (!OnCompare)
        return false;
    model_->Items().SortByCompare([this](TListItem* a, TListItem* b, int data, int& compare) {
        OnCompare(this, a, b, data, compare);
    });
    return true;
}

void TListView::EditCaption(TListItem* item) {
    model_->Items().Flush();
    if (item)
        edit(model_->index(item->Index(), 0));
}

void TListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab and Shift+Tab end the edit as Enter does: the edited row stays the
    // selected one, so a command that follows acts on the row just renamed.
    if (hint == QAbstractItemDelegate::EditNextItem ||
        hint == QAbstractItemDelegate::EditPreviousItem)
        hint = QAbstractItemDelegate::NoHint;
    QTreeView::closeEditor(editor, hint);
}

void TListView::keyPressEvent(QKeyEvent* event) {
    // Keys typed while the list was being filled come after the fill: they move
    // over the rows it added, announced or not yet.
    model_->Items().Flush();
    QTreeView::keyPressEvent(event);
}

void TListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is the left button's; a quick second press of another
    // button is just a press.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
    if (OnDblClick)
        Dispatch([this] { OnDblClick(this); });
}

void TListView::SelectionChanged() {
    // The whole selection rather than the change: the rows' own rule decides
    // what to report, as it does for every back end.
    const QModelIndexList rows = selectionModel()->selectedRows();
    TListItems& items = model_->Items();
    items.SelectionMovedTo(rows.isEmpty() ? nullptr : items.Item(rows.first().row()));
}

} // namespace ui
