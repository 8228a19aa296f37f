#pragma once
// The report-style list view. Its rows and their rules are the neutral
// TListItems; the back end shows them through a model over that storage, so
// filling and sorting thousands of rows stays cheap.

#include "platform/ui/controls.h"
#include "platform/ui/listitems.h"

#include <deque>

namespace ui {

class TListViewPeer;

struct TListColumn {
    int Index;
    std::string Caption;
    int Width;
    TAlignment Alignment;
};

class TListView : public TWinControl, private TListItemsPeer {
public:
    TListView(TWinControl* parent, std::string_view name);
    ~TListView() override;

    TListItems* Items() { return &items_; }
    const TListItems* Items() const { return &items_; }
    TListColumn* AddColumn(const std::string& caption, int width, TAlignment alignment);
    const std::deque<TListColumn>& Columns() const { return columns_; }

    TListItem* Selected() const { return items_.Selected(); }
    int SelCount() const { return items_.SelCount(); }
    // Selects `item` alone, or clears the selection for nullptr.
    void SetSelected(TListItem* item) { items_.SetSelected(item); }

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
    // What a key pressed in the in-place editor does, with any modifiers:
    // Enter, Tab and Shift+Tab end the edit with its text, the edited row staying the
    // selected one (a command that follows acts on the row just renamed,
    // and the keyboard stays in the list); Escape ends it leaving the
    // caption as it was; any other key is the editor's.
    enum TEditorKey { ekEdit, ekCommit, ekCancel };
    static TEditorKey EditorKey(TShortCut key);

    // What the back end reports: the native selection moved to `row` (-1: to
    // none), a header was clicked, the left button double-clicked a row, a
    // key went down before the list handles it.
    void PeerSelectionMoved(int row);
    void PeerColumnClicked(int column);
    void PeerDoubleClicked();
    // A key went down in the list: the rows added and not yet announced are
    // announced first, so that a key typed while the list was being filled
    // moves over the rows the fill added.
    void PeerKeyDown();

private:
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

    TListViewPeer* listPeer_ = nullptr;
    // A deque keeps the columns' addresses, which column clicks hand out.
    std::deque<TListColumn> columns_;
    TListItems items_;
};

} // namespace ui
