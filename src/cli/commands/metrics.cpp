// metrics: what stale and verify --untrusted find on every process, as
// Prometheus's text format for node_exporter's or windows_exporter's textfile
// collector, from one reading of every process's modules.

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/exposition.h"
#include "cli/file_facts.h"
#include "sysinfo/model.h"
#include "trust/sources.h"
#include "trust/verdict.h"

#include <CLI/CLI.hpp>

#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace cli::commands {
namespace {

constexpr std::string_view kName = "metrics";

void AddOptions(CLI::App& sub, Arguments& args) {
    // CLI11 fills args.output while it parses. It stays empty when the option is absent, which Run
    // takes to mean standard output.
    sub.add_option("--output", args.output,
                   "Write to FILE (through a temporary file beside it, renamed over it) "
                   "instead of standard output")
        ->type_name("FILE");
}

using Labels = std::vector<std::string>;

// A series is about one file, however each process's record spells its path
// (Windows' records spell one file in more than one case, ADVAPI32.dll in one
// process and advapi32.dll in the next; on Linux /lib and /usr/lib name one
// file after the usr merge): it is named as it was first seen.
class FileNames {
public:
    const std::string& Of(const sysinfo::Module& m) {
        // try_emplace leaves an entry that is already there alone, so later spellings under the
        // same key get the first path back. The reference stays good as more files come in, since
        // std::map does not move its nodes.
        return names_.try_emplace(sysinfo::KeyOfFile(m), m.path).first->second;
    }

private:
    std::map<sysinfo::FileKey, std::string> names_;
};

// Makes one pass over the modules of every process: the callback gathers the label sets of one
// process, then adds them to families shared by all. Finding nothing stale or untrusted is still
// kFound, since the counts themselves are the result.
int Run(const Arguments& args, Format format, Streams io) {
    if (format != Format::Text)
        return UsageError(io.err, "metrics writes Prometheus's text format only: no --format",
                          kName);
    // Taken before the process table is read, so the duration covers that too, but not the writing
    // of the text.
    const double start = SteadySeconds();
    const auto processes = sysinfo::ReadProcesses();
    if (!processes) {
        Message(io, std::string(kName), "the process table cannot be read");
        return kFailed;
    }
    const Owners owners{std::span<const sysinfo::Process>(*processes)};
    // Used where Of() gives null, so that the process is counted under an empty unit and
    // container.
    const sysinfo::Owner none;
    // No further roots are given here, while verify passes its --ca files: a signature that only
    // such a root vouches for counts as untrusted in the metrics.
    trust::Judge judge(trust::SystemDatabases(), trust::SystemSignatureChecker({}));
    FileFacts facts;
    const auto isImage = [&facts](const sysinfo::Module& m) { return facts.IsImage(m); };

    // Label values are matched to these names by position, so the lists the callback builds must
    // keep this order.
    exposition::Family staleFiles{
        "drovik_stale_file_processes",
        "Processes that run a module whose file was deleted or replaced after it was loaded, "
        "by file and by the unit and container they belong to",
        "gauge",
        {"path", "state", "unit", "container"},
        {}};
    exposition::Family untrustedFiles{
        "drovik_untrusted_file_processes",
        "Processes that have loaded a file no package or signature vouches for, by file and "
        "verdict",
        "gauge",
        {"path", "trust"},
        {}};
    exposition::Family staleProcesses{
        "drovik_stale_processes",
        "Processes running deleted or replaced code, by the unit and container they belong to "
        "(both empty for a process of neither)",
        "gauge",
        {"unit", "container"},
        {}};
    exposition::Family unreadable{"drovik_unreadable_processes",
                                  "Processes whose modules could not be read (permission denied)",
                                  "gauge",
                                  {},
                                  {}};
    exposition::Family duration{"drovik_scan_duration_seconds",
                                "How long reading and judging every process's modules took",
                                "gauge",
                                {},
                                {}};

    std::vector<const sysinfo::Process*> all;
    all.reserve(processes->size());
    for (const sysinfo::Process& p : *processes)
        all.push_back(&p);
    double denied = 0;
    // A process counts once for each label set, however many of its modules
    // give the same one.
    std::set<Labels> staleHere, untrustedHere;
    FileNames names;
    sysinfo::ReadModulesOf(
        all,
        [&](const sysinfo::Process& p, sysinfo::Access access,
            std::vector<sysinfo::Module>& modules) {
            // Only a denied process is counted as unreadable; any other result but Ok leaves the
            // process out of all the counts.
            if (access == sysinfo::Access::Denied)
                ++denied;
            if (access != sysinfo::Access::Ok)
                return;
            const sysinfo::Owner* owner = owners.Of(p.pid);
            const sysinfo::Owner& of = owner != nullptr ? *owner : none;
            // The sets are reused from one process to the next. Without the clearing, the files of
            // one process would be counted again for those after it.
            staleHere.clear();
            untrustedHere.clear();
            for (const sysinfo::Module& m : modules) {
                if (m.path.empty())
                    continue;
                // Both families label the file by its first-seen name, while the judge below gets
                // the path as this process has it. Using m.path as the label would split one file
                // into several series.
                const std::string& path = names.Of(m);
                if (sysinfo::IsStale(m))
                    staleHere.insert(
                        {path, sysinfo::FileStateName(m.state), of.unit, of.container});
                const trust::Verdict& v = judge.Of(
                    {m.path, m.file, [&m](std::string& reason) { return OpenModule(m, reason); }});
                if (!trust::IsVouched(v.trust))
                    untrustedHere.insert({path, trust::TrustName(v.trust)});
            }
            // The set has already merged repeats within the process. If three processes of one
            // unit run the same deleted file, its series reaches 3, even when one of them lists
            // the file twice.
            for (const Labels& labels : staleHere)
                staleFiles.series[labels] += 1;
            for (const Labels& labels : untrustedHere)
                untrustedFiles.series[labels] += 1;
            // Counts the process once, whatever the number of its files: one with five stale files
            // adds 1 to five series above but only 1 here. Summing the file series therefore does
            // not give the number of processes.
            if (!staleHere.empty())
                staleProcesses.series[{of.unit, of.container}] += 1;
        },
        isImage);
    // Set even when nothing was denied, so that the series is there with a 0 rather than missing.
    unreadable.series[{}] = denied;
    duration.series[{}] = SteadySeconds() - start;

    // The array holds copies, so every series must be filled in before this point.
    const exposition::Family families[] = {staleFiles, untrustedFiles, staleProcesses, unreadable,
                                           duration};
    std::string text = exposition::Write(families);
    if (args.output.empty()) {
        io.out += text;
        return kFound;
    }
    std::string error;
    if (!WriteWholeFile(args.output, text, error)) {
        Message(io, args.output, error);
        return kFailed;
    }
    return kFound;
}

} // namespace

// A constexpr variable has internal linkage by default; the extern declaration in commands.h is
// what lets the command table refer to this one.
constexpr Command kMetrics{kName,
                           "Write what stale and verify --untrusted find on every process in "
                           "Prometheus's text format, for a textfile collector",
                           AddOptions, Run};

} // namespace cli::commands
