// The peers of the common controls on Qt. The list view: a tree view in
// report style over a thin model that reads the neutral rows and converts
// the cells' bytes to QString only to draw them. The status bar: Qt's, with
// its sizing grip.

#include "platform/ui/comctrls.h"
#include "platform/ui/qt/backend.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace ui::qt {

namespace {

class QtListModel : public QAbstractTableModel {
public:
    QtListModel(TListView& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {}

    TListItems& Items() const { return *list_.Items(); }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : Items().Announced();
    }
    // Typing in the view searches through here: the view gathers the keys
    // (and starts anew after a pause, as every Qt view does), the rows say
    // which row they name. Other searches are the model's own.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override {
        const Qt::MatchFlags typeAhead = Qt::MatchStartsWith | Qt::MatchWrap;
        if (role != Qt::DisplayRole || flags != typeAhead || hits != 1 ||
            value.typeId() != QMetaType::QString)
            return QAbstractTableModel::match(start, role, value, hits, flags);
        const int row = Items().FindCaption(ToNarrow(value.toString()), start.row());
        if (row < 0)
            return {};
        return {index(row, start.isValid() ? start.column() : 0)};
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : columns_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const TListItem* item = Items().Item(index.row());
        if (!item)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
            if (role == Qt::ToolTipRole && index.column() != 0)
                return {};
            return FromNarrow(item->ColumnText(index.column()));
        case Qt::TextAlignmentRole:
            return QVariant(AlignmentOf(index.column()) | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        TListItem* item = Items().Item(index.row());
        if (!item || index.column() != 0 || role != Qt::EditRole)
            return false;
        // The editor started from the caption as drawn.
        item->CommitCaption(FromNarrow(item->Caption()), value.toString(),
                            [](const QString& text) { return ToNarrow(text); });
        return true;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        const auto& columns = list_.Columns();
        if (orientation != Qt::Horizontal || section < 0 ||
            static_cast<std::size_t>(section) >= columns.size())
            return {};
        if (role == Qt::DisplayRole)
            return Str(columns[static_cast<std::size_t>(section)].Caption);
        if (role == Qt::TextAlignmentRole)
            return QVariant(AlignmentOf(section) | Qt::AlignVCenter);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
        if (index.column() == 0)
            f |= Qt::ItemIsEditable;
        return f;
    }

    void AddColumn(int index) {
        beginInsertColumns({}, index, index);
        columns_ = index + 1;
        endInsertColumns();
    }

    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::changePersistentIndexList;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endResetModel;
    using QAbstractTableModel::persistentIndexList;

private:
    Qt::Alignment AlignmentOf(int column) const {
        const auto& columns = list_.Columns();
        const auto at = static_cast<std::size_t>(column);
        if (at < columns.size() && columns[at].Alignment == taRightJustify)
            return Qt::AlignRight;
        return Qt::AlignLeft;
    }

    TListView& list_;
    int columns_ = 0;
};

// The in-place editor's keys go by the list's rule rather than the
// delegate's own (which moves the edit on to the next row on Tab).
class EditorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(watched);
        if (!editor || event->type() != QEvent::KeyPress)
            return QStyledItemDelegate::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (TListView::EditorKey(ShortCutOfKey(key->key(), key->modifiers()))) {
        case TListView::ekCommit:
            emit commitData(editor);
            emit closeEditor(editor, NoHint);
            return true;
        case TListView::ekCancel:
            emit closeEditor(editor, RevertModelCache);
            return true;
        case TListView::ekEdit:
            break;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }
};

class QtListView : public QTreeView {
public:
    QtListView(TListView& list, QWidget* parent) : QTreeView(parent), list_(list) {
        setAccessibleName(Str(list.Name()));
        model_ = new QtListModel(list, this);
        setModel(model_);
        setItemDelegate(new EditorDelegate(this));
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

        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            // The whole selection rather than the change: the rows' own rule
            // decides what to report, as it does for every back end.
            const QModelIndexList rows = selectionModel()->selectedRows();
            const int row = rows.isEmpty() ? -1 : rows.first().row();
            list_.PeerSelectionMoved(row);
        });
        connect(header(), &QHeaderView::sectionClicked, this,
                [this](int section) { list_.PeerColumnClicked(section); });
    }

    QtListModel* model_;

    using QTreeView::edit;
    void CancelEdit() {
        if (state() != QAbstractItemView::EditingState)
            return;
        // The editor goes without handing its text to the model.
        if (QWidget* editor = indexWidget(edited_))
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        const bool opened = QTreeView::edit(index, trigger, event);
        if (opened)
            edited_ = index;
        return opened;
    }
    void keyPressEvent(QKeyEvent* event) override {
        list_.PeerKeyDown();
        QTreeView::keyPressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // A double click is the left button's; a quick second press of another
        // button is just a press.
        if (event->button() != Qt::LeftButton) {
            mousePressEvent(event);
            return;
        }
        QTreeView::mouseDoubleClickEvent(event);
        list_.PeerDoubleClicked();
    }

private:
    TListView& list_;
    // The row whose editor is open (the editor may open on another than the current row).
    QPersistentModelIndex edited_;
};

class QtListViewPeer : public QtPeer<TListViewPeer> {
public:
    QtListViewPeer(TListView& list, QtListView* view)
        : QtPeer(list, view), view_(view), model_(view->model_) {}

    void BeginInsertRows(int first, int last) override { model_->beginInsertRows({}, first, last); }
    void EndInsertRows() override { model_->endInsertRows(); }
    void BeginReset() override { model_->beginResetModel(); }
    void EndReset() override { model_->endResetModel(); }
    void ScrollToTop() override {
        // The view lays itself out later, when the refill is already in: the
        // scroll bar is set now, or it keeps the old position for the new rows.
        view_->scrollToTop();
    }
    void RowChanged(int row) override {
        emit model_->dataChanged(model_->index(row, 0),
                                 model_->index(row, model_->columnCount() - 1));
    }
    void BeginReorder() override {
        emit model_->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        persistent_ = model_->persistentIndexList();
        persistentItems_.clear();
        for (const QModelIndex& index : persistent_)
            persistentItems_.push_back(model_->Items().Item(index.row()));
    }
    void EndReorder() override {
        // The view keeps its selection and current row on the same rows.
        QModelIndexList after;
        after.reserve(persistent_.size());
        for (qsizetype i = 0; i < persistent_.size(); ++i) {
            TListItem* item = persistentItems_[static_cast<std::size_t>(i)];
            after.push_back(item ? model_->index(item->Index(), persistent_[i].column())
                                 : QModelIndex());
        }
        model_->changePersistentIndexList(persistent_, after);
        persistent_.clear();
        persistentItems_.clear();
        emit model_->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    void SelectRow(int row) override {
        QItemSelectionModel* selection = view_->selectionModel();
        if (row < 0) {
            selection->clearSelection();
            return;
        }
        selection->setCurrentIndex(model_->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void ColumnAdded(int index) override {
        model_->AddColumn(index);
        const auto& columns = static_cast<TListView&>(control_).Columns();
        view_->header()->resizeSection(index, columns[static_cast<std::size_t>(index)].Width);
    }
    void EditCaption(int row) override { view_->edit(model_->index(row, 0)); }
    void CancelEdit() override { view_->CancelEdit(); }

private:
    QtListView* view_;
    QtListModel* model_;
    QModelIndexList persistent_;
    std::vector<TListItem*> persistentItems_;
};

} // namespace

std::unique_ptr<TListViewPeer> QtPeers::CreateListViewPeer(TListView& list) {
    return std::make_unique<QtListViewPeer>(list, new QtListView(list, ParentWidgetFor(list)));
}

std::unique_ptr<TControlPeer> QtPeers::CreateStatusBarPeer(TStatusBar& bar) {
    auto* widget = new QStatusBar(ParentWidgetFor(bar));
    widget->setSizeGripEnabled(true);
    return std::make_unique<QtPeer<TControlPeer>>(bar, widget);
}

} // namespace ui::qt
