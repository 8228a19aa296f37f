#include "platform/ui/qt/listview.h"

#include "platform/ui/qt/application.h"
#include "platform/ui/rules.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <unordered_map>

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
    const std::size_t columns = owner && owner->view_ ? owner->view_->Columns().size() : 0;
    texts_.reserve(std::max<std::size_t>(columns, 1));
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

TListView* TListItem::ListView() const {
    return owner_ ? owner_->view_ : nullptr;
}

bool TListItem::Selected() const {
    TListView* view = ListView();
    return view && view->Selected() == this;
}

void TListItem::SetSelected(bool selected) {
    TListView* view = ListView();
    if (!view)
        return;
    if (selected)
        view->SetSelected(this);
    else if (Selected())
        view->SetSelected(nullptr);
}

// ---- TListItems ----

TListItems::TListItems(TListView* view) : QAbstractTableModel(view), view_(view) {}

TListItems::~TListItems() = default;

TListItem* TListItems::Add() {
    TListItem* item = &storage_.emplace_back(this);
    rows_.push_back(item);
    item->index_ = static_cast<int>(rows_.size()) - 1;
    ScheduleFlush();
    return item;
}

void TListItems::Clear() {
    // Rows being removed are not "deselected" by the user: no OnSelectItem.
    const bool wasClearing = view_->clearing_;
    view_->clearing_ = true;
    beginResetModel();
    rows_.clear();
    storage_.clear();
    announced_ = 0;
    endResetModel();
    // The view lays itself out later, when the refill is already in: without
    // this it would keep the old scroll position for the new rows.
    view_->scrollToTop();
    view_->clearing_ = wasClearing;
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

void TListItems::ScheduleFlush() {
    if (flushQueued_)
        return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            flushQueued_ = false;
            Flush();
        },
        Qt::QueuedConnection);
}

void TListItems::Flush() {
    if (updating_ > 0 || announced_ >= Count())
        return;
    beginInsertRows({}, announced_, Count() - 1);
    announced_ = Count();
    endInsertRows();
}

void TListItems::ItemChanged(TListItem* item) {
    // Rows not yet announced are read by the view when they are.
    if (item->index_ < 0 || item->index_ >= announced_)
        return;
    emit dataChanged(index(item->index_, 0), index(item->index_, columnCount() - 1));
}

void TListItems::BeginSort() {
    Flush();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    sortPersistent_ = persistentIndexList();
    sortPersistentItems_.clear();
    for (const QModelIndex& index : sortPersistent_)
        sortPersistentItems_.push_back(Item(index.row()));
}

void TListItems::EndSort() {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i]->index_ = static_cast<int>(i);
    QModelIndexList after;
    after.reserve(sortPersistent_.size());
    for (qsizetype i = 0; i < sortPersistent_.size(); ++i) {
        TListItem* item = sortPersistentItems_[static_cast<std::size_t>(i)];
        after.push_back(item ? index(item->index_, sortPersistent_[i].column()) : QModelIndex());
    }
    changePersistentIndexList(sortPersistent_, after);
    sortPersistent_.clear();
    sortPersistentItems_.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TListItems::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : announced_;
}

int TListItems::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(view_->columns_.size());
}

QVariant TListItems::data(const QModelIndex& index, int role) const {
    const TListItem* item = Item(index.row());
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

bool TListItems::setData(const QModelIndex& index, const QVariant& value, int role) {
    TListItem* item = Item(index.row());
    if (!item || index.column() != 0 || role != Qt::EditRole)
        return false;
    // The editor started from the caption as drawn; an edit that leaves that
    // text keeps the bytes, which need not survive a round trip.
    std::string caption =
        CommittedCaption(item->Caption(), FromNarrow(item->Caption()), value.toString(),
                         [](const QString& text) { return ToNarrow(text); });
    if (caption != item->Caption())
        item->SetCaption(std::move(caption));
    return true;
}

QVariant TListItems::headerData(int section, Qt::Orientation orientation, int role) const {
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

Qt::ItemFlags TListItems::flags(const QModelIndex& index) const {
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
    items_ = new TListItems(this);
    setModel(items_);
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
    items_->beginInsertColumns({}, index, index);
    columns_.push_back({index, caption, width, alignment});
    items_->endInsertColumns();
    header()->resizeSection(index, width);
    return &columns_.back();
}

TListItem* TListView::Selected() const {
    items_->Flush();
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : items_->Item(rows.first().row());
}

int TListView::SelCount() const {
    items_->Flush();
    return static_cast<int>(selectionModel()->selectedRows().size());
}

void TListView::SetSelected(TListItem* item) {
    items_->Flush();
    if (!item) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(items_->index(item->Index(), 0),
                                      QItemSelectionModel::ClearAndSelect |
                                          QItemSelectionModel::Rows);
}

bool TListView::AlphaSort() {
    if (!OnCompare)
        return false;
    items_->Sort([this](const TListItem* a, const TListItem* b) {
        int compare = 0;
        OnCompare(this, const_cast<TListItem*>(a), const_cast<TListItem*>(b), 0, compare);
        return compare < 0;
    });
    return true;
}

void TListView::EditCaption(TListItem* item) {
    items_->Flush();
    if (item)
        edit(items_->index(item->Index(), 0));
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
    items_->Flush();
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

void TListView::SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    if (clearing_ || !OnSelectItem)
        return;
    auto rowsOf = [this](const QItemSelection& selection) {
        std::vector<TListItem*> items;
        for (const QModelIndex& index : selection.indexes())
            if (TListItem* item = items_->Item(index.row());
                item && std::find(items.begin(), items.end(), item) == items.end())
                items.push_back(item);
        return items;
    };
    // The row that lost the selection is reported before the one that gained it.
    for (TListItem* item : rowsOf(deselected))
        Dispatch([&] { OnSelectItem(this, item, false); });
    for (TListItem* item : rowsOf(selected))
        Dispatch([&] { OnSelectItem(this, item, true); });
}

} // namespace ui
