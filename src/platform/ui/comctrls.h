#pragma once
// The common controls: the report-style list view, the status bar and the
// toolbar. The list's rows and their rules are the neutral TListItems; the
// back end shows them through a model over that storage, so filling and
// sorting thousands of rows stays cheap. The toolbar's buttons draw
// themselves, as the labels do.

#include "platform/ui/actions.h"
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

// The status bar with its sizing grip.
class TStatusBar : public TWinControl {
public:
    TStatusBar(TWinControl* parent, std::string_view name);
};

// A flat toolbar button, or a separator, without a window of its own: the
// toolbar paints it and hands it the mouse. It shows its action's picture,
// raised while the pointer is over it and sunken while the left button holds
// it there; a release over it runs the action. Its enabled state, its name
// (the action's caption without access keys) and its tooltip (the action's)
// follow the action.
class TToolButton : public TGraphicControl {
public:
    enum TToolButtonStyle { tbsButton, tbsSeparator };
    TToolButton(TWinControl* parent, std::string_view name, TToolButtonStyle style,
                TAction* action);
    ~TToolButton() override;
    TToolButtonStyle Style() const { return style_; }
    // The action; nullptr once it has gone.
    TAction* Action() const { return actionAlive_ ? action_ : nullptr; }
    // Runs the action, as a press of the button does.
    void Click() override;

    // How the button shows now: raised (the pointer is over it, or the left
    // button holds it) and sunken (held with the pointer over it).
    bool Raised() const { return Enabled() && (hot_ || held_); }
    bool Sunken() const { return Enabled() && hot_ && held_; }

    void Paint(TCanvas& canvas) override;
    TAccessibleRole AccessibleRole() const override;

protected:
    TAccessibleState AccessibleState() const override;
    void CMMouseEnter() override;
    void CMMouseLeave() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    void ActionChanged();
    void SetState(bool& flag, bool on);

    TToolButtonStyle style_;
    TAction* action_;
    // Tells whether the action still exists: an owner being destroyed tells
    // nobody of the components it frees, so no notification can be relied on.
    TAlive actionAlive_;
    bool hot_ = false;  // the pointer is over the button
    bool held_ = false; // the left button went down on it and has not come up
};

// A flat, single-row toolbar that shows its buttons' tooltips: buttons 23 by
// 22 pixels, separators 8 wide.
class TToolBar : public TWinControl {
public:
    TToolBar(TWinControl* parent, std::string_view name);
    TToolButton* AddButton(const char* name, TAction* action);
    TToolButton* AddSeparator(const char* name);
    static constexpr int ButtonWidth = 23, ButtonHeight = 22, SeparatorWidth = 8;

private:
    TToolButton* Place(TToolButton* button, int width);
    int next_ = 0;
};

} // namespace ui
