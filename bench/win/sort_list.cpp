// Filling and sorting 10,000 rows in the main form's process list on the
// Win32 back end, against std::stable_sort of the same cells with the same
// comparison (the floor of the Linux sort benchmark, on the same rows). The
// Linux driver (bench_wine) runs it under Wine and reports what it prints.
// Commands come one a line on standard input; each times the floor and the
// subject once, in turns of order as Compare does, and answers
// "<floor seconds> <subject seconds> <seconds of the subject in AlphaSort>":
//
//   sort <column>       subject: AlphaSort of the filled list by the column,
//                       and the list's redraw; the fill is not timed
//   fillsort <column>   subject: filling the emptied list with the rows,
//                       AlphaSort by the column, and the list's redraw
//
// The column is 4 (a number) or 7 (a text).

#include "../sort_rows.h"

#include "forms/frmMain.h"
#include "platform/ui/application.h"
#include "platform/ui/win32/backend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using benchsupport::SortRow;

template <class Fn> double Seconds(Fn&& fn) {
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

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
        const bool fill = verb == "fillsort";
        const auto floor = [&] { benchsupport::StableSortRows(plain_, column); };
        // The sort's own part of the subject, apart from the fill and the redraw.
        double sorting = 0;
        const auto subject = [&] {
            if (fill)
                benchsupport::FillList(*MainForm->ListView1, rows_);
            sorting = Seconds([] { MainForm->ListView1->AlphaSort(); });
            ui::win32::ProcessMessages();
        };
        // Each side starts from the rows in their first order; not timed.
        const auto floorRun = [&] {
            plain_.clear();
            for (const auto& row : rows_)
                plain_.push_back(&row);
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
        // The rows the subject sorted must be the floor's, in the floor's order.
        if (!SameOrder()) {
            std::printf("error the list's order is not the floor's\n");
        } else {
            std::printf("%.9f %.9f %.9f\n", f, s, sorting);
        }
        std::fflush(stdout);
    }

private:
    bool SameOrder() const {
        const ui::TListItems* items = MainForm->ListView1->Items();
        if (items->Count() != static_cast<int>(plain_.size()))
            return false;
        for (int i = 0; i < items->Count(); ++i)
            if (items->Item(i)->SubItems()[0] != (*plain_[static_cast<std::size_t>(i)])[1])
                return false;
        return true;
    }

    std::vector<SortRow> rows_;
    std::vector<const SortRow*> plain_;
    int column_ = -1;
    std::map<std::string, bool> floorFirst_;
};

} // namespace

int main() {
    ui::Application->Initialize();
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
            (std::strcmp(verb, "sort") != 0 && std::strcmp(verb, "fillsort") != 0) ||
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
