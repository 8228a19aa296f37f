// processes: every running process, one row each.

#include "cli/command_support.h"
#include "cli/commands.h"
#include "sysinfo/module_files.h"

namespace cli::commands {
namespace {

void AddOptions(CLI::App&, Arguments&) {}

int Run(const Arguments&, Format format, Streams io) {
    const auto rows = sysinfo::ReadProcessTable();
    if (!rows) {
        Message(io, "processes", "the process table cannot be read");
        return kFailed;
    }
    Table table{{{"PID", "pid"},
                 {"PPID", "ppid"},
                 {"THREADS", "threads"},
                 {"PRIORITY", "priority"},
                 {"NAME", "name"},
                 {"PATH", "path"}},
                {}};
    for (const sysinfo::ProcessInfo& p : *rows)
        table.rows.push_back({std::int64_t{p.pid}, std::int64_t{p.ppid}, std::int64_t{p.threads},
                              std::int64_t{p.priority}, TextCell(p.name), TextCell(p.programFile)});
    io.out += Render(table, format);
    return table.rows.empty() ? kNothing : kFound;
}

} // namespace

constexpr Command kProcesses{"processes", "List the running processes", AddOptions, Run};

} // namespace cli::commands
