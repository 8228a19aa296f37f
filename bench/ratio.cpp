#include "ratio.h"

#include "floors.h"
#include "spawn.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>
#include <vector>

namespace benchsupport {

namespace {
using Clock = std::chrono::steady_clock;
std::map<std::string, Result> g_results;
} // namespace

const std::map<std::string, Result>& Results() {
    return g_results;
}

void RegisterComparison(const std::string& name, std::function<void()> floor,
                        std::function<void()> subject, double minTime) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [=](benchmark::State& s) { Compare(s, name, floor, subject); })
        ->UseManualTime()
        ->MinTime(minTime)
        ->Unit(benchmark::kMillisecond);
}

bool RunRounds(int children,
               const std::function<void(const std::string& label, double minTime)>& registerCases,
               const std::function<void()>& crowded) {
    // One reporter for both rounds: the library's default one cannot be reused.
    benchmark::ConsoleReporter reporter(::isatty(STDOUT_FILENO)
                                            ? benchmark::ConsoleReporter::OO_ColorTabular
                                            : benchmark::ConsoleReporter::OO_Tabular);
    registerCases("normal", 1.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
    if (children <= 0)
        return true;
    try {
        IdleChildren idle(children);
        registerCases(std::to_string(children) + "_children", 3.0);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::ClearRegisteredBenchmarks();
        if (crowded)
            crowded();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot start %d children: %s\n", children, e.what());
        return false;
    }
    return true;
}

int InitializeWithChildren(int& argc, char** argv) {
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
        return -1;
    return children;
}

void Compare(benchmark::State& state, const std::string& name, const std::function<void()>& floor,
             const std::function<void()>& subject, const std::function<void()>& reset) {
    bool floorFirst = true;
    ComparePairs(state, name, [&] {
        double f = 0, s = 0;
        const auto time = [](const std::function<void()>& fn) {
            const auto t0 = Clock::now();
            fn();
            return std::chrono::duration<double>(Clock::now() - t0).count();
        };
        // Alternate the order so neither side always runs on a cache the other warmed.
        const auto run = [&](const std::function<void()>& fn) {
            if (reset)
                reset();
            return time(fn);
        };
        if (floorFirst) {
            f = run(floor);
            s = run(subject);
        } else {
            s = run(subject);
            f = run(floor);
        }
        floorFirst = !floorFirst;
        return TimedPair{f, s};
    });
}

void ComparePairs(benchmark::State& state, const std::string& name,
                  const std::function<TimedPair()>& nextPair) {
    double floorTotal = 0, subjectTotal = 0;
    std::vector<double> pairRatios;
    for (auto _ : state) {
        const auto [f, s] = nextPair();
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

void PrintSummary(const std::map<std::string, std::string>& targets) {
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

} // namespace benchsupport
