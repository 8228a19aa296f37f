// The peers of the common controls on Win32. The list view: the system's
// list view in report style and virtual mode (LVS_OWNERDATA), which asks for
// each cell it draws: the rows stay the neutral records and are converted to
// UTF-16 only to be drawn. The status bar: the system's, with its sizing grip.

#include "platform/ui/comctrls.h"
#include "platform/ui/win32/backend.h"

#include <commctrl.h>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace ui::win32 {

namespace {

// The in-place editor keeps its keys from the dialog manager, and they go by
// the list's rule rather than the system editor's own.
LRESULT CALLBACK EditorKeys(HWND editor, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR list) {
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | DefSubclassProc(editor, message, wParam, lParam);
    case WM_KEYDOWN:
        switch (TListView::EditorKey(static_cast<TShortCut>(wParam & 0xFF))) {
        case TListView::ekCommit:
            // Leaving the editor commits it.
            SetFocus(reinterpret_cast<HWND>(list));
            return 0;
        case TListView::ekCancel:
            ListView_CancelEditLabel(reinterpret_cast<HWND>(list));
            return 0;
        case TListView::ekEdit:
            break;
        }
        break;
    case WM_CHAR:
        // The characters of the keys taken above.
        if (wParam == L'\t' || wParam == L'\r' || wParam == 0x1B)
            return 0;
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(editor, EditorKeys, 1);
        break;
    default:
        break;
    }
    return DefSubclassProc(editor, message, wParam, lParam);
}
static_assert(std::is_same_v<decltype(&EditorKeys), SUBCLASSPROC>);

class ListViewPeer : public Win32Peer<TListViewPeer> {
public:
    ListViewPeer(TListView& list, HWND window) : Win32Peer(list, window), list_(list) {
        ListView_SetExtendedListViewStyle(window_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    }

    void BeginInsertRows(int, int) override {}
    void EndInsertRows() override { SetCount(LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL); }
    void BeginReset() override {}
    void EndReset() override {
        SetCount(0);
        InvalidateRect(window_, nullptr, TRUE);
    }
    void ScrollToTop() override {
        // An empty list has nothing to show: its count set to none already
        // took the scroll bar back.
        if (ListView_GetItemCount(window_) > 0)
            ListView_EnsureVisible(window_, 0, FALSE);
    }
    void RowChanged(int row) override { ListView_RedrawItems(window_, row, row); }
    void BeginReorder() override {
        selectedRow_ = ListView_GetNextItem(window_, -1, LVNI_SELECTED);
        focusedRow_ = ListView_GetNextItem(window_, -1, LVNI_FOCUSED);
        selectedItem_ = selectedRow_ >= 0 ? list_.Items()->Item(selectedRow_) : nullptr;
        focusedItem_ = focusedRow_ >= 0 ? list_.Items()->Item(focusedRow_) : nullptr;
    }
    void EndReorder() override {
        // The selection and the focus stay on the same rows, now elsewhere.
        // A virtual list keeps both by index: only the rows that moved are
        // told, as a change to every row costs a call per row.
        quiet_ = true;
        MoveState(selectedRow_, selectedItem_, LVIS_SELECTED);
        MoveState(focusedRow_, focusedItem_, LVIS_FOCUSED);
        quiet_ = false;
        selectedItem_ = focusedItem_ = nullptr;
        selectedRow_ = focusedRow_ = -1;
        InvalidateRect(window_, nullptr, FALSE);
    }
    void SelectRow(int row) override {
        if (row < 0) {
            ListView_SetItemState(window_, -1, 0, LVIS_SELECTED);
            return;
        }
        ListView_SetItemState(window_, row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(window_, row, FALSE);
    }
    void ColumnAdded(int index) override {
        const TListColumn& column = list_.Columns()[static_cast<std::size_t>(index)];
        const std::wstring caption = Wide(column.Caption);
        LVCOLUMNW lv{};
        lv.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        lv.fmt = column.Alignment == taRightJustify ? LVCFMT_RIGHT
                 : column.Alignment == taCenter     ? LVCFMT_CENTER
                                                    : LVCFMT_LEFT;
        lv.cx = column.Width;
        lv.pszText = const_cast<wchar_t*>(caption.c_str());
        lv.iSubItem = index;
        ListView_InsertColumn(window_, index, &lv);
    }
    void EditCaption(int row) override {
        ::SetFocus(window_);
        ListView_EditLabel(window_, row);
    }
    void CancelEdit() override {
        if (!edited_)
            return;
        // The control reports the end with no text, which commits nothing.
        ListView_CancelEditLabel(window_);
        edited_ = nullptr;
    }

    bool Notify(UINT message, WPARAM, LPARAM lParam, LRESULT& result) override {
        if (message != WM_NOTIFY)
            return false;
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        result = 0;
        switch (header->code) {
        case LVN_GETDISPINFOW: {
            auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
            const TListItem* item = list_.Items()->Item(info->item.iItem);
            if (item && (info->item.mask & LVIF_TEXT) && info->item.cchTextMax > 0) {
                text_ = Wide(item->ColumnText(info->item.iSubItem));
                const auto count = std::min<std::size_t>(
                    text_.size(), static_cast<std::size_t>(info->item.cchTextMax - 1));
                std::copy_n(text_.c_str(), count, info->item.pszText);
                info->item.pszText[count] = L'\0';
            }
            return true;
        }
        case LVN_ITEMCHANGED: {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            if ((change->uChanged & LVIF_STATE) &&
                ((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
                SelectionChanged();
            return true;
        }
        case LVN_ODSTATECHANGED:
            SelectionChanged();
            return true;
        case LVN_COLUMNCLICK: {
            const int column = reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem;
            list_.PeerColumnClicked(column);
            return true;
        }
        case NM_DBLCLK: // the left button's only; the right's is NM_RDBLCLK
            list_.PeerDoubleClicked();
            return true;
        case LVN_KEYDOWN: {
            list_.PeerKeyDown();
            const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(lParam);
            if (key->wVKey == VK_F2) {
                const int focused = ListView_GetNextItem(window_, -1, LVNI_FOCUSED);
                if (focused >= 0)
                    ListView_EditLabel(window_, focused);
            }
            return true;
        }
        case LVN_BEGINLABELEDITW:
            edited_ =
                list_.Items()->Item(reinterpret_cast<const NMLVDISPINFOW*>(lParam)->item.iItem);
            if (HWND editor = ListView_GetEditControl(window_))
                SetWindowSubclass(editor, EditorKeys, 1, reinterpret_cast<DWORD_PTR>(window_));
            result = FALSE; // the caption may be edited
            return true;
        case LVN_ENDLABELEDITW: {
            // The row the edit began on, wherever a sort has moved it since:
            // the control names the position it began at.
            const auto* edit = reinterpret_cast<const NMLVDISPINFOW*>(lParam);
            TListItem* item = std::exchange(edited_, nullptr);
            if (item && edit->item.pszText) {
                // The editor started from the caption as drawn.
                const std::wstring shown = Wide(item->Caption());
                const std::wstring edited = edit->item.pszText;
                item->CommitCaption(shown, edited,
                                    [](const std::wstring& text) { return Utf8(text); });
            }
            result = FALSE; // the rows keep the text themselves
            return true;
        }
        case LVN_ODFINDITEMW: {
            // Typing a name's first letters selects it: the control gathers
            // the keys, the rows say which row they name.
            const auto* find = reinterpret_cast<const NMLVFINDITEMW*>(lParam);
            result = Find(find->lvfi, find->iStart);
            return true;
        }
        default:
            return false;
        }
    }

private:
    void MoveState(int from, const TListItem* item, UINT state) {
        if (!item || item->Index() == from)
            return;
        ListView_SetItemState(window_, from, 0, state);
        ListView_SetItemState(window_, item->Index(), state, state);
    }
    void SetCount(DWORD flags) {
        ListView_SetItemCountEx(window_, list_.Items()->Announced(), flags);
    }
    void SelectionChanged() {
        if (quiet_)
            return;
        const int row = ListView_GetNextItem(window_, -1, LVNI_SELECTED);
        list_.PeerSelectionMoved(row);
    }
    LRESULT Find(const LVFINDINFOW& what, int start) const {
        if (!(what.flags & (LVFI_STRING | LVFI_PARTIAL)) || !what.psz)
            return -1;
        return list_.Items()->FindCaption(Utf8(what.psz), start);
    }

    TListView& list_;
    std::wstring text_;
    // The row whose caption is being edited; nullptr when no editor is open.
    TListItem* edited_ = nullptr;
    TListItem* selectedItem_ = nullptr;
    TListItem* focusedItem_ = nullptr;
    int selectedRow_ = -1;
    int focusedRow_ = -1;
    bool quiet_ = false;
};

// The status bar draws its size grip at its right end, yet its class redraws
// only the strip a resize uncovers when the bar grows wider (Wine's has no
// CS_HREDRAW, and with CCS_NORESIZE its WM_SIZE does nothing): the grip drawn
// at the old end would stay beside the new one. Every new size repaints the bar.
LRESULT CALLBACK StatusBarSized(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
    if (message == WM_SIZE)
        InvalidateRect(window, nullptr, TRUE);
    return DefSubclassProc(window, message, wParam, lParam);
}
static_assert(std::is_same_v<decltype(&StatusBarSized), SUBCLASSPROC>);

class StatusBarPeer : public Win32Peer<TControlPeer> {
public:
    StatusBarPeer(TWinControl& bar, HWND window) : Win32Peer(bar, window) {
        SetWindowSubclass(window, StatusBarSized, 1, 0);
    }
    ~StatusBarPeer() override { RemoveWindowSubclass(window_, StatusBarSized, 1); }
};

} // namespace

std::unique_ptr<TListViewPeer> Win32Peers::CreateListViewPeer(TListView& list) {
    HWND window =
        CreateChild(WC_LISTVIEWW, ParentHandleFor(list),
                    LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_EDITLABELS,
                    WS_EX_CLIENTEDGE);
    return std::make_unique<ListViewPeer>(list, window);
}

std::unique_ptr<TControlPeer> Win32Peers::CreateStatusBarPeer(TStatusBar& bar) {
    // The layout places it: no resizing or aligning of its own.
    HWND window = CreateChild(STATUSCLASSNAMEW, ParentHandleFor(bar),
                              SBARS_SIZEGRIP | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER);
    return std::make_unique<StatusBarPeer>(bar, window);
}

} // namespace ui::win32
