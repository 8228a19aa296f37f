#pragma once
// Timing a subject against its floor in the same run. Each iteration times the
// floor and the subject alternately, so both see the same machine load; the
// reported time is the subject's, `ratio` is subject / floor over the whole run
// and `ratio_median` the median of the per-iteration ratios.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace benchsupport {

struct Result {
    double ratio;       // total subject time / total floor time
    double medianRatio; // median of the per-iteration ratios
    double floorMs;
    double subjectMs;
    int processes;
};

// Optional work before each timed pair that is not timed (restoring a state).
void Compare(benchmark::State& state, const std::string& name, const std::function<void()>& floor,
             const std::function<void()>& subject, const std::function<void()>& reset = {});

// One iteration's (floor, subject) seconds, timed by the caller (in another
// process, say); the loop and the figures are Compare's.
using TimedPair = std::pair<double, double>;
void ComparePairs(benchmark::State& state, const std::string& name,
                  const std::function<TimedPair()>& nextPair);

// Registers a case that times `subject` against `floor` with Compare.
void RegisterComparison(const std::string& name, std::function<void()> floor,
                        std::function<void()> subject, double minTime);

// Reads --children=N (default 5000) out of the arguments and initialises
// Google Benchmark with the rest; -1 when an argument is not understood.
int InitializeWithChildren(int& argc, char** argv);

// Runs the cases `registerCases(label, minTime)` adds: first as the machine is
// ("normal", 1 s a case), then with `children` idle children added
// ("<N>_children", 3 s a case), `crowded` running before the children end.
// False when the children cannot be started.
bool RunRounds(int children,
               const std::function<void(const std::string& label, double minTime)>& registerCases,
               const std::function<void()>& crowded = {});

// Every case run so far, by name.
const std::map<std::string, Result>& Results();

// A table of the results, with a target per case name (the part after the first "/").
void PrintSummary(const std::map<std::string, std::string>& targets);

} // namespace benchsupport
