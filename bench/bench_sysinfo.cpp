// Cost of the process services against the raw cost of reading the same /proc
// files, first with the processes the machine runs anyway, then with thousands
// of idle children added (--children=N, default 5000).
//
// Each case times its floor and its subject alternately in every iteration, so
// both see the same machine load; the reported time is the subject's, `ratio` is
// subject / floor over the whole run and `ratio_median` the median of the
// per-iteration ratios. A summary table with the targets ends the output.
//
// No case times `ps`: spawning it costs far more than its reading of /proc,
// so a ratio against it would measure process start-up, not our reading.
//
//   bench_sysinfo [--children=N] [Google Benchmark flags]

#include "floors.h"
#include "ratio.h"
#include "sysinfo/toolhelp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

void ProcessSnapshot() {
    const sysinfo::HANDLE h = sysinfo::CreateToolhelp32Snapshot(sysinfo::TH32CS_SNAPPROCESS, 0);
    if (h == sysinfo::INVALID_HANDLE_VALUE)
        std::abort();
    sysinfo::PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    for (sysinfo::BOOL ok = sysinfo::Process32First(h, &pe); ok;
         ok = sysinfo::Process32Next(h, &pe))
        benchmark::DoNotOptimize(pe);
    sysinfo::CloseHandle(h);
}

void ModuleSnapshot() {
    const sysinfo::HANDLE h = sysinfo::CreateToolhelp32Snapshot(sysinfo::TH32CS_SNAPMODULE, 0);
    if (h == sysinfo::INVALID_HANDLE_VALUE)
        std::abort();
    sysinfo::MODULEENTRY32 me{};
    me.dwSize = sizeof me;
    for (sysinfo::BOOL ok = sysinfo::Module32First(h, &me); ok; ok = sysinfo::Module32Next(h, &me))
        benchmark::DoNotOptimize(me);
    sysinfo::CloseHandle(h);
}

// minTime: seconds of subject time per case; a crowded system needs more than the
// default to get past a handful of iterations.
void RegisterCases(const std::string& label, double minTime) {
    const auto add = [&](const std::string& name, std::function<void()> floor,
                         std::function<void()> subject) {
        benchsupport::RegisterComparison(label + "/" + name, std::move(floor), std::move(subject),
                                         minTime);
    };
    add("ProcessSnapshot_vs_BareStatExe", benchsupport::BareStatAndExe, ProcessSnapshot);
    add("ModuleSnapshot_vs_BareMaps", benchsupport::BareMaps, ModuleSnapshot);
}

} // namespace

int main(int argc, char** argv) {
    const int children = benchsupport::InitializeWithChildren(argc, argv);
    if (children < 0)
        return 1;

    if (!benchsupport::RunRounds(children, RegisterCases))
        return 1;
    benchsupport::PrintSummary({
        {"ProcessSnapshot_vs_BareStatExe", "<= 1.3"},
        {"ModuleSnapshot_vs_BareMaps", "<= 1.5"},
    });
    benchmark::Shutdown();
    return 0;
}
