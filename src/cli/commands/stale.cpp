// stale: the modules whose file was deleted or replaced after it was loaded,
// what still runs old code after an upgrade.

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/file_facts.h"
#include "sysinfo/model.h"

#include <string_view>

namespace cli::commands {
namespace {

constexpr std::string_view kName = "stale";

void AddOptions(CLI::App&, Arguments&) {}

int Run(const Arguments&, Format format, Streams io) {
    FileFacts facts;
    const sysinfo::Search search = sysinfo::FindStaleFiles(
        [&facts](const sysinfo::Module& f) { return facts.IsImage(f); });
    if (!search.ok) {
        Message(io, std::string(kName), "the process table cannot be read");
        return kFailed;
    }
    Table table{{{"PID", "pid"}, {"PROCESS", "process"}, {"PATH", "path"}, {"STATE", "state"}}, {}};
    const ProcessNames names(search);
    for (const sysinfo::Module& f : search.found)
        table.rows.push_back({std::int64_t{f.pid}, names.Of(f.pid), TextCell(f.path),
                              TextCell(sysinfo::FileStateName(f.state))});
    io.out += Render(table, format);
    ReportUnreadable(io, search.unreadable);
    return table.rows.empty() ? kNothing : kFound;
}

} // namespace

constexpr Command kStale{kName,
                         "List the modules whose file was deleted or replaced after it was loaded",
                         AddOptions, Run};

} // namespace cli::commands
