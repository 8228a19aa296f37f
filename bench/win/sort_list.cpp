// Filling and sorting 10,000 rows in the main form's process list on the
// Win32 back end, against two floors on the same rows with the same
// comparison: std::stable_sort of the cells (the floor of the Linux sort
// benchmark), and a bare list view of a plain Win32 program doing the same
// work, in a window of its own under the form. The Linux driver (bench_wine)
// runs it under Wine and reports what it prints. Commands come one a line on
// standard input; each times the floor and the subject once, in turns of
// order as Compare does, and answers
// "<floor seconds> <subject seconds> <seconds of the subject in AlphaSort>":
//
//   sort <column>           subject: AlphaSort of the filled list by the
//                           column, and the list's redraw; the fill is not
//                           timed. Floor: std::stable_sort of the cells
//   fillsort <column>       subject: filling the emptied list with the rows,
//                           AlphaSort by the column, and the list's redraw.
//                           Floor: std::stable_sort of the cells
//   baresort <column>       the subject of sort; floor: the bare list, filled
//                           untimed, sorted by the column and redrawn
//   barefillsort <column>   the subject of fillsort; floor: the emptied bare
//                           list filled, sorted by the column and redrawn
//
// The column is 4 (a number) or 7 (a text).

#include "../sort_rows.h"

#include "forms/frmMain.h"
#include "platform/ui/application.h"
#include "platform/ui/win32/backend.h"
#include "plain_window.h"

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using benchsupport::SortRow;

template <class Fn> double Seconds(Fn&& fn) {
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The floor a plain Win32 program sets: its own list view of the same rows,
// held as the program's list holds them (a virtual list, LVS_OWNERDATA, over
// the rows in their own storage and a vector of them in display order, their
// texts turned into UTF-16 only to be drawn), sorted with the same comparison
// and redrawn by its own message loop. Its columns, font and size are those
// of `model`, the form's list, so that a redraw draws the same cells.
class BareList {
public:
    explicit BareList(HWND model) {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        benchwin::RegisterPlainWindowClass(instance, L"BareSortList", WindowProc);

        // A client area the size of the form's list (its edge included, as
        // the bare list has the same), under the form or else above it: a
        // part of either list covered by the other would not be drawn.
        RECT shape{};
        GetWindowRect(model, &shape);
        const int width = shape.right - shape.left, height = shape.bottom - shape.top;
        RECT frame{0, 0, width, height};
        AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_NOACTIVATE);
        RECT form{}, screen{};
        GetWindowRect(GetAncestor(model, GA_ROOT), &form);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
        const int outer = frame.bottom - frame.top;
        const int top = form.bottom + outer <= screen.bottom ? form.bottom
                        : form.top - outer >= screen.top     ? form.top - outer
                                                             : screen.top;
        // The form stays the active window, as in the cases without this one.
        window_ = CreateWindowExW(WS_EX_NOACTIVATE, L"BareSortList", L"Bare Sort List",
                                  WS_OVERLAPPEDWINDOW, form.left, top, frame.right - frame.left,
                                  outer, nullptr, nullptr, instance, this);
        list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA |
                                    LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                                0, 0, width, height, window_, nullptr, instance, nullptr);
        ListView_SetExtendedListViewStyle(list_, ListView_GetExtendedListViewStyle(model));
        SendMessageW(list_, WM_SETFONT, SendMessageW(model, WM_GETFONT, 0, 0), FALSE);
        const int columns = Header_GetItemCount(ListView_GetHeader(model));
        for (int i = 0; i < columns; ++i) {
            wchar_t caption[64] = {};
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
            column.pszText = caption;
            column.cchTextMax = 64;
            SendMessageW(model, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
            SendMessageW(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        }
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        UpdateWindow(window_);
    }
    BareList(const BareList&) = delete;
    BareList& operator=(const BareList&) = delete;
    ~BareList() { DestroyWindow(window_); }

    // Replaces the rows with copies of `rows`, in their order.
    void Fill(const std::vector<SortRow>& rows) {
        rows_.assign(rows.begin(), rows.end());
        order_.clear();
        order_.reserve(rows_.size());
        for (const auto& row : rows_)
            order_.push_back(&row);
        ListView_SetItemCountEx(list_, static_cast<int>(order_.size()), LVSICF_NOSCROLL);
    }
    void Clear() {
        order_.clear();
        rows_.clear();
        ListView_SetItemCountEx(list_, 0, 0);
    }
    void Sort(int column) {
        benchsupport::StableSortRows(order_, column);
        InvalidateRect(list_, nullptr, FALSE);
    }
    // Runs every queued message, the paints last, as the form's
    // ProcessMessages does for the subject.
    static void Redraw() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    const std::vector<const SortRow*>& Order() const { return order_; }

    // Whether the list view knows every row and draws the first and the last
    // of them from the rows in their order: a list that missed its rows would
    // draw nothing and make the floor cheap.
    bool Shows() const {
        const int count = static_cast<int>(order_.size());
        if (ListView_GetItemCount(list_) != count || count == 0)
            return false;
        for (int row : {0, count - 1}) {
            wchar_t cell[64] = {};
            LVITEMW item{};
            item.iSubItem = 1;
            item.pszText = cell;
            item.cchTextMax = 64;
            SendMessageW(list_, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
            const std::string& text = (*order_[static_cast<std::size_t>(row)])[1];
            if (std::wstring(cell) != std::wstring(text.begin(), text.end())) // ASCII ids
                return false;
        }
        return true;
    }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(
                                  reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* bare = reinterpret_cast<BareList*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_NOTIFY && bare &&
            reinterpret_cast<NMHDR*>(lParam)->code == LVN_GETDISPINFOW) {
            bare->Cell(reinterpret_cast<NMLVDISPINFOW*>(lParam)->item);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void Cell(LVITEMW& item) const {
        if (!(item.mask & LVIF_TEXT) || item.cchTextMax <= 0 || item.iItem < 0 ||
            static_cast<std::size_t>(item.iItem) >= order_.size())
            return;
        const SortRow& row = *order_[static_cast<std::size_t>(item.iItem)];
        int length = 0;
        if (item.iSubItem >= 0 && static_cast<std::size_t>(item.iSubItem) < row.size()) {
            const std::string& text = row[static_cast<std::size_t>(item.iSubItem)];
            length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         item.pszText, item.cchTextMax - 1);
        }
        item.pszText[length] = L'\0';
    }

    HWND window_ = nullptr;
    HWND list_ = nullptr;
    std::vector<SortRow> rows_;
    std::vector<const SortRow*> order_;
};

class SortBench {
public:
    SortBench() : rows_(benchsupport::MakeRows()) {}

    // The column the list sorts by, chosen as a click on its header does.
    void Select(int column) {
        if (column == column_)
            return;
        ui::TListColumn header{column, "", 0, ui::taLeftJustify};
        MainForm->ListView1ColumnClick(MainForm->ListView1, &header);
        column_ = column;
    }

    void Answer(const std::string& verb, int column) {
        Select(column);
        const bool bare = verb.rfind("bare", 0) == 0;
        const bool fill = verb == "fillsort" || verb == "barefillsort";
        if (bare && !bare_) {
            const auto* peer = dynamic_cast<ui::win32::Win32PeerBase*>(MainForm->ListView1->Peer());
            bare_.emplace(peer->Window());
            ui::win32::ProcessMessages();
        }
        // The sort's own part of the subject, apart from the fill and the redraw.
        double sorting = 0;
        const auto subject = [&] {
            if (fill)
                benchsupport::FillList(*MainForm->ListView1, rows_);
            sorting = Seconds([] { MainForm->ListView1->AlphaSort(); });
            ui::win32::ProcessMessages();
        };
        const auto floor = [&] {
            if (!bare) {
                benchsupport::StableSortRows(plain_, column);
                return;
            }
            if (fill)
                bare_->Fill(rows_);
            bare_->Sort(column);
            BareList::Redraw();
        };
        // Each side starts from the rows in their first order, drawn (or from
        // its list emptied and drawn so); not timed.
        const auto floorRun = [&] {
            if (bare) {
                if (fill)
                    bare_->Clear();
                else
                    bare_->Fill(rows_);
                BareList::Redraw();
            } else {
                plain_.clear();
                for (const auto& row : rows_)
                    plain_.push_back(&row);
            }
            return Seconds(floor);
        };
        const auto subjectRun = [&] {
            if (fill)
                MainForm->ListView1->Items()->Clear();
            else
                benchsupport::FillList(*MainForm->ListView1, rows_);
            ui::win32::ProcessMessages();
            return Seconds(subject);
        };
        // Alternate the order so neither side always runs on a cache the other warmed.
        bool& floorFirst = floorFirst_[verb + std::to_string(column)];
        double f = 0, s = 0;
        if (floorFirst) {
            f = floorRun();
            s = subjectRun();
        } else {
            s = subjectRun();
            f = floorRun();
        }
        floorFirst = !floorFirst;
        // The rows the subject sorted must be the floor's, in the floor's order,
        // and the bare list must show its own.
        if (!SameOrder(bare ? bare_->Order() : plain_) || (bare && !bare_->Shows())) {
            std::printf("error the list's order is not the floor's\n");
        } else {
            std::printf("%.9f %.9f %.9f\n", f, s, sorting);
        }
        std::fflush(stdout);
    }

private:
    static bool SameOrder(const std::vector<const SortRow*>& order) {
        const ui::TListItems* items = MainForm->ListView1->Items();
        if (items->Count() != static_cast<int>(order.size()))
            return false;
        for (int i = 0; i < items->Count(); ++i)
            if (items->Item(i)->SubItems()[0] != (*order[static_cast<std::size_t>(i)])[1])
                return false;
        return true;
    }

    std::vector<SortRow> rows_;
    std::vector<const SortRow*> plain_;
    std::optional<BareList> bare_;
    int column_ = -1;
    std::map<std::string, bool> floorFirst_;
};

} // namespace

int main(int argc, char* argv[]) {
    if (!ui::Application->Initialize(argc, argv))
        return 2;
    ui::Application->SetTitle("Drovik DLL Info");
    ui::Application->CreateForm(MainForm);
    // Not the program's title: the start-up benchmark looks for that window.
    MainForm->SetCaption("sort_list");
    MainForm->Show();
    ui::win32::ProcessMessages();

    SortBench bench;
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        char verb[32] = {};
        int column = -1;
        if (std::sscanf(line, "%31s %d", verb, &column) != 2 ||
            (std::strcmp(verb, "sort") != 0 && std::strcmp(verb, "fillsort") != 0 &&
             std::strcmp(verb, "baresort") != 0 && std::strcmp(verb, "barefillsort") != 0) ||
            (column != 4 && column != 7)) {
            std::printf("error unknown command\n");
            std::fflush(stdout);
            continue;
        }
        bench.Answer(verb, column);
    }
    ui::Application->ReleaseMainForm();
    return 0;
}
