// processes: every running process, one row each.

#include "cli/command_support.h"
#include "cli/commands.h"
#include "sysinfo/model.h"

#include <span>
#include <string_view>

namespace cli::commands {
namespace {

constexpr std::string_view kName = "processes";

// Adds nothing, but Command needs a function here.
void AddOptions(CLI::App&, Arguments&) {}

// Lists the process table as it was read, without opening any process's modules. An empty table
// gives kNothing, an unreadable one kFailed.
int Run(const Arguments&, Format format, Streams io) {
    const auto rows = sysinfo::ReadProcesses();
    if (!rows) {
        Message(io, std::string(kName), "the process table cannot be read");
        return kFailed;
    }
    Table table{{{"PID", "pid"},
                 {"PPID", "ppid"},
                 {"THREADS", "threads"},
                 {"PRIORITY", "priority"},
                 {"NAME", "name"},
                 {"PATH", "path"}},
                {}};
    AddOwnerColumns(table);
    const Owners owners{std::span<const sysinfo::Process>(*rows)};
    for (const sysinfo::Process& p : *rows) {
        // Cells follow the order of the columns above. The braces in std::int64_t{...} make the
        // compiler refuse a source type whose values might not fit.
        Row& row = table.rows.emplace_back(Row{std::int64_t{p.pid}, std::int64_t{p.ppid},
                                               std::int64_t{p.threads}, std::int64_t{p.priority},
                                               TextCell(ProcessNameOf(p)), TextCell(p.path)});
        AddOwnerCells(row, owners.Of(p.pid));
    }
    // Comes after the loop, since it fits the owner columns of the finished table, cells included,
    // to the format.
    FitOwnerColumns(table, format, UnitInText::Shown);
    io.out += Render(table, format);
    return table.rows.empty() ? kNothing : kFound;
}

} // namespace

constexpr Command kProcesses{kName, "List the running processes", AddOptions, Run};

} // namespace cli::commands
