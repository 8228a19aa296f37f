// Cost of the process services against the raw cost of reading the same /proc
// files, first with the processes the machine runs anyway, then with thousands
// of idle children added (--children=N, default 5000).
//
// Each case times its floor and its subject alternately in every iteration, so
// both see the same machine load; the reported time is the subject's, `ratio` is
// subject / floor over the whole run and `ratio_median` the median of the
// per-iteration ratios. A summary table with the targets ends the output.
//
//   bench_sysinfo [--children=N] [Google Benchmark flags]

#include "spawn.h"
#include "sysinfo/toolhelp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// Calls f(name) for every PID folder in /proc.
template <class F> void ForEachPid(F&& f) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir("/proc"));
    if (!dir)
        std::abort();
    while (const dirent* e = ::readdir(dir.get()))
        if (e->d_name[0] >= '1' && e->d_name[0] <= '9')
            f(e->d_name);
}

int CountProcesses() {
    int n = 0;
    ForEachPid([&](const char*) { ++n; });
    return n;
}

// Floor of the process list: each process's stat read once, its exe link read once.
void BareStatAndExe() {
    char path[sizeof(dirent::d_name) + 16];
    char buf[4096];
    ForEachPid([&](const char* pid) {
        std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            benchmark::DoNotOptimize(::read(fd, buf, sizeof buf));
            ::close(fd);
        }
        std::snprintf(path, sizeof path, "/proc/%s/exe", pid);
        benchmark::DoNotOptimize(::readlink(path, buf, sizeof buf));
    });
}

// Floor of a module list: every process's maps read once, to the end.
void BareMaps() {
    static char buf[1 << 16];
    char path[sizeof(dirent::d_name) + 16];
    ForEachPid([&](const char* pid) {
        std::snprintf(path, sizeof path, "/proc/%s/maps", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        while (::read(fd, buf, sizeof buf) > 0) {
        }
        ::close(fd);
    });
    benchmark::DoNotOptimize(buf);
}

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

// `ps -e -o pid,ppid,nlwp,pri,comm` to completion, its output discarded.
void PsCommand() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* const argv[] = {const_cast<char*>("ps"), const_cast<char*>("-e"), const_cast<char*>("-o"),
                          const_cast<char*>("pid,ppid,nlwp,pri,comm"), nullptr};
    pid_t pid = 0;
    const int err = ::posix_spawnp(&pid, "ps", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (err != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "ps failed\n");
        std::abort();
    }
}

struct Result {
    double ratio;       // total subject time / total floor time
    double medianRatio; // median of the per-iteration ratios
    double floorMs;
    double subjectMs;
    int processes;
};
std::map<std::string, Result> g_results;

void Compare(benchmark::State& state, const std::string& name, const std::function<void()>& floor,
             const std::function<void()>& subject) {
    double floorTotal = 0, subjectTotal = 0;
    std::vector<double> pairRatios;
    bool floorFirst = true;
    for (auto _ : state) {
        double f = 0, s = 0;
        const auto time = [](const std::function<void()>& fn) {
            const auto t0 = Clock::now();
            fn();
            return std::chrono::duration<double>(Clock::now() - t0).count();
        };
        // Alternate the order so neither side always runs on a cache the other warmed.
        if (floorFirst) {
            f = time(floor);
            s = time(subject);
        } else {
            s = time(subject);
            f = time(floor);
        }
        floorFirst = !floorFirst;
        floorTotal += f;
        subjectTotal += s;
        pairRatios.push_back(s / f);
        state.SetIterationTime(s);
    }
    // The median of the per-iteration ratios shrugs off the odd iteration that
    // another program on the machine slowed down; the total ratio does not.
    std::sort(pairRatios.begin(), pairRatios.end());
    const double median = pairRatios.empty() ? 0 : pairRatios[pairRatios.size() / 2];
    const double n = static_cast<double>(state.iterations());
    const int processes = CountProcesses();
    state.counters["processes"] = processes;
    state.counters["floor_ms"] = floorTotal / n * 1e3;
    state.counters["ratio"] = subjectTotal / floorTotal;
    state.counters["ratio_median"] = median;
    g_results[name] = Result{subjectTotal / floorTotal, median, floorTotal / n * 1e3,
                             subjectTotal / n * 1e3, processes};
}

// minTime: seconds of subject time per case; a crowded system needs more than the
// default to get past a handful of iterations.
void RegisterCases(const std::string& label, double minTime) {
    const auto add = [&](const std::string& name, std::function<void()> floor,
                         std::function<void()> subject) {
        const std::string full = label + "/" + name;
        benchmark::RegisterBenchmark(full.c_str(),
                                     [=](benchmark::State& s) { Compare(s, full, floor, subject); })
            ->UseManualTime()
            ->MinTime(minTime)
            ->Unit(benchmark::kMillisecond);
    };
    add("ProcessSnapshot_vs_BareStatExe", BareStatAndExe, ProcessSnapshot);
    add("Ps_vs_ProcessSnapshot", ProcessSnapshot, PsCommand);
    add("ModuleSnapshot_vs_BareMaps", BareMaps, ModuleSnapshot);
}

void PrintSummary() {
    const std::map<std::string, std::string> targets = {
        {"ProcessSnapshot_vs_BareStatExe", "<= 1.3"},
        {"Ps_vs_ProcessSnapshot", ">= 2"},
        {"ModuleSnapshot_vs_BareMaps", "<= 1.5"},
    };
    std::printf("\n%-48s %9s %10s %10s %8s %8s %8s\n", "case", "processes", "floor ms",
                "subject ms", "ratio", "median", "target");
    for (const auto& [name, r] : g_results) {
        const std::string caseName = name.substr(name.find('/') + 1);
        const auto t = targets.find(caseName);
        std::printf("%-48s %9d %10.2f %10.2f %8.3f %8.3f %8s\n", name.c_str(), r.processes,
                    r.floorMs, r.subjectMs, r.ratio, r.medianRatio,
                    t == targets.end() ? "" : t->second.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    int children = 5000;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--children=", 11) == 0)
            children = std::atoi(argv[i] + 11);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // One reporter for both rounds: the library's default one cannot be reused.
    benchmark::ConsoleReporter reporter(::isatty(STDOUT_FILENO)
                                            ? benchmark::ConsoleReporter::OO_ColorTabular
                                            : benchmark::ConsoleReporter::OO_Tabular);
    RegisterCases("normal", 1.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();

    if (children > 0) {
        try {
            benchsupport::IdleChildren idle(children);
            RegisterCases(std::to_string(children) + "_children", 3.0);
            benchmark::RunSpecifiedBenchmarks(&reporter);
            benchmark::ClearRegisteredBenchmarks();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot start %d children: %s\n", children, e.what());
            return 1;
        }
    }
    PrintSummary();
    benchmark::Shutdown();
    return 0;
}
