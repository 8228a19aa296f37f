// The main window's lists on the offscreen platform, against the same floors:
//   - a refresh (snapshot and fill of the process list) against reading every
//     process's stat and exe with a bare loop;
//   - one module-list fill against reading every process's maps once;
//   - one selection move (the module list filled for the row that lost the
//     selection, then for the one that gained it, then the application idle)
//     against reading every process's maps once;
//   - sorting 10,000 rows by a number and by a text column against
//     std::stable_sort of the same cell strings with the same comparison;
// first with the machine's own processes, then with idle children added
// (--children=N, default 5000). It also reports the resident memory with the
// process list filled.
//
//   bench_forms [--children=N] [Google Benchmark flags]

#include "floors.h"
#include "ratio.h"
#include "sort_rows.h"

#include "spawn.h"

#include "forms/frmMain.h"
#include "platform/ui/application.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {

TMainForm* g_form = nullptr;

// Heap bytes in use: unlike the resident size it falls when rows are freed.
std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void Refresh() {
    g_form->acToolRefreshExecute(nullptr);
    QCoreApplication::processEvents(); // the view learns of the new rows
}

// A second process for the selection to move to: a fork of this one, so its
// module list is as long as ours.
pid_t g_partner = 0;

ui::TListItem* RowOf(pid_t pid) {
    char id[16];
    std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(pid));
    for (int i = 0; i < g_form->ListView1->Items()->Count(); ++i)
        if (g_form->ListView1->Items()->Item(i)->SubItems()[0] == id)
            return g_form->ListView1->Items()->Item(i);
    std::fprintf(stderr, "process %d not listed\n", static_cast<int>(pid));
    std::abort();
}

ui::TListItem* OwnRow() {
    return RowOf(getpid());
}

// One fill as one user action: the idle that follows ends it, so every fill
// counts the users afresh.
void ModuleFill() {
    g_form->ListView1SelectItem(g_form->ListView1, OwnRow(), true);
    QCoreApplication::processEvents();
    ui::Application->DoApplicationIdle();
}

void RegisterSelectionMove(const std::string& label, double minTime) {
    const std::string name = label + "/SelectionMove_vs_BareMaps";
    benchmark::RegisterBenchmark(name.c_str(),
                                 [name](benchmark::State& s) {
                                     Refresh();
                                     ui::TListItem* rows[2] = {OwnRow(), RowOf(g_partner)};
                                     g_form->ListView1->SetSelected(rows[0]);
                                     ui::Application->DoApplicationIdle();
                                     int next = 1;
                                     // An arrow key: the list reports the row that lost the
                                     // selection, then the one that gained it, and the loop then
                                     // goes idle.
                                     const auto move = [&] {
                                         g_form->ListView1->SetSelected(rows[next]);
                                         next = 1 - next;
                                         QCoreApplication::processEvents();
                                         ui::Application->DoApplicationIdle();
                                     };
                                     benchsupport::Compare(s, name, benchsupport::BareMaps, move);
                                 })
        ->UseManualTime()
        ->MinTime(minTime)
        ->Unit(benchmark::kMillisecond);
}

void FillList(const std::vector<benchsupport::SortRow>& rows) {
    benchsupport::FillList(*g_form->ListView1, rows);
    QCoreApplication::processEvents();
}

void RegisterSort(const std::string& label, const std::vector<benchsupport::SortRow>& data,
                  int column) {
    const std::string name =
        label + "/Sort10000_" + (column == 4 ? "Number" : "Text") + "_vs_StableSort";
    benchmark::RegisterBenchmark(
        name.c_str(),
        [name, &data, column](benchmark::State& s) {
            // The same comparison the list's handler makes, on plain vectors.
            std::vector<const benchsupport::SortRow*> plain;
            const auto floor = [&] { benchsupport::StableSortRows(plain, column); };
            const auto reset = [&] {
                plain.clear();
                for (const auto& row : data)
                    plain.push_back(&row);
                FillList(data);
            };
            // Select the column once; from then on every sort is ascending only if
            // the direction is reset, so the subject sorts with the handler directly.
            ui::TListColumn column0{column, "", 0, ui::taLeftJustify};
            g_form->ListView1ColumnClick(g_form->ListView1, &column0);
            benchsupport::Compare(
                s, name, floor, [] { g_form->ListView1->AlphaSort(); }, reset);
        })
        ->UseManualTime()
        ->MinTime(1.0)
        ->Unit(benchmark::kMillisecond);
}

void RegisterCases(const std::string& label, double minTime) {
    const auto add = [&](const std::string& name, std::function<void()> floor,
                         std::function<void()> subject) {
        benchsupport::RegisterComparison(label + "/" + name, std::move(floor), std::move(subject),
                                         minTime);
    };
    add("SnapshotFill_vs_BareStatExe", benchsupport::BareStatAndExe, Refresh);
    add("ModuleFill_vs_BareMaps", benchsupport::BareMaps, ModuleFill);
    RegisterSelectionMove(label, minTime);
}

} // namespace

int main(int argc, char** argv) {
    const int children = benchsupport::InitializeWithChildren(argc, argv);
    if (children < 0)
        return 1;
    const benchsupport::IdleChildren partner(1);
    g_partner = partner.Pids().front();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!ui::Application->Initialize(argc, argv))
        return 2;
    ui::Application->SetTitle("Drovik DLL Info");
    ui::Application->CreateForm(MainForm);
    g_form = MainForm;
    g_form->Show();
    QCoreApplication::processEvents();

    const std::vector<benchsupport::SortRow> sortData = benchsupport::MakeRows();
    long rssFilled = 0;
    std::size_t heapEmpty = 0, heapFilled = 0;
    int rows = 0;
    const auto registerCases = [&](const std::string& label, double minTime) {
        RegisterCases(label, minTime);
        if (label == "normal") {
            RegisterSort(label, sortData, 4);
            RegisterSort(label, sortData, 7);
        }
    };
    // The memory of a full list, measured while the children still run.
    const auto measureMemory = [&] {
        g_form->ListView1->Items()->Clear();
        g_form->ListView2->Items()->Clear();
        QCoreApplication::processEvents();
        heapEmpty = HeapInUse();
        Refresh();
        rows = g_form->ListView1->Items()->Count();
        heapFilled = HeapInUse();
        rssFilled = ResidentKiB();
    };
    if (!benchsupport::RunRounds(children, registerCases, measureMemory))
        return 1;
    benchsupport::PrintSummary({{"SnapshotFill_vs_BareStatExe", "<= 2"},
                                {"ModuleFill_vs_BareMaps", "<= 1.5"},
                                {"SelectionMove_vs_BareMaps", "<= 1.2"},
                                {"Sort10000_Number_vs_StableSort", "<= 1.5"},
                                {"Sort10000_Text_vs_StableSort", "<= 1.5"}});
    if (rows > 0)
        std::printf(
            "\nresident memory with %d process rows listed: %ld KiB; the rows take %.0f KiB "
            "of heap (%.0f bytes a row)\n",
            rows, rssFilled, static_cast<double>(heapFilled - heapEmpty) / 1024,
            static_cast<double>(heapFilled - heapEmpty) / rows);
    ui::Application->ReleaseMainForm();
    benchmark::Shutdown();
    return 0;
}
