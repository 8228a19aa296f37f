// stale: the modules whose file was deleted or replaced after it was loaded,
// what still runs old code after an upgrade; or, by what to restart, one row
// for each unit, container or lone process that runs it.

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/file_facts.h"
#include "sysinfo/model.h"

#include <CLI/CLI.hpp>

#include <map>
#include <set>
#include <string_view>
#include <tuple>

namespace cli::commands {
namespace {

constexpr std::string_view kName = "stale";

void AddOptions(CLI::App& sub, Arguments& args) {
    sub.add_flag("--by-unit", args.byUnit,
                 "One row for each unit, container or lone process to restart, with its "
                 "processes and its stale files (it restarts nothing)");
}

// What restarting brings back on current code: a process in a container is
// restarted with its container, whatever unit holds it on the host; one in a
// unit with its unit; any other by itself. Ordered units, then containers,
// then lone processes by PID.
struct Restart {
    enum Kind { Unit, Container, Process } kind = Process;
    std::string name; // the unit or the container; "" for a lone process
    sysinfo::DWORD pid = 0;
    auto operator<=>(const Restart&) const = default;
};

Restart RestartOf(sysinfo::DWORD pid, const sysinfo::Owner* owner) {
    if (owner != nullptr && !owner->container.empty())
        return {Restart::Container, owner->container, 0};
    if (owner != nullptr && !owner->unit.empty())
        return {Restart::Unit, owner->unit, 0};
    return {Restart::Process, "", pid};
}

Table ByUnit(const sysinfo::Search& search, const FoundProcesses& processes) {
    struct Group {
        std::set<sysinfo::DWORD> pids;
        std::set<std::string> files;
    };
    std::map<Restart, Group> groups;
    for (const sysinfo::Module& f : search.found) {
        const sysinfo::Owner* owner = processes.OwnerOf(f.pid);
        Group& group = groups[RestartOf(f.pid, owner)];
        group.pids.insert(f.pid);
        group.files.insert(f.path);
    }
    Table table{{{"UNIT", "unit"},
                 {"CONTAINER", "container"},
                 {"PIDS", "pids"},
                 {"PROCESSES", "processes"},
                 {"FILES", "files"}},
                {}};
    for (const auto& [restart, group] : groups) {
        List pids, names, files;
        for (const sysinfo::DWORD pid : group.pids) {
            pids.emplace_back(std::in_place_type<std::int64_t>, pid);
            const Cell name = processes.NameOf(pid);
            const auto* s = std::get_if<std::string>(&name);
            names.emplace_back(s != nullptr ? Value(*s) : Value());
        }
        for (const std::string& file : group.files)
            files.push_back(file);
        // The scope that holds a container on the host is the container's
        // own, not a second thing to restart: its row names the container alone.
        table.rows.push_back({restart.kind == Restart::Unit ? Cell{restart.name} : Cell{},
                              restart.kind == Restart::Container ? Cell{restart.name} : Cell{},
                              std::move(pids), std::move(names), std::move(files)});
    }
    return table;
}

int Run(const Arguments& args, Format format, Streams io) {
    FileFacts facts;
    const sysinfo::Search search =
        sysinfo::FindStaleFiles([&facts](const sysinfo::Module& f) { return facts.IsImage(f); });
    if (!search.ok) {
        Message(io, std::string(kName), "the process table cannot be read");
        return kFailed;
    }
    const FoundProcesses processes(search, true);
    Table table;
    if (args.byUnit) {
        table = ByUnit(search, processes);
    } else {
        table = {{{"PID", "pid"}, {"PROCESS", "process"}, {"PATH", "path"}, {"STATE", "state"}},
                 {}};
        AddOwnerColumns(table);
        for (const sysinfo::Module& f : search.found) {
            Row& row = table.rows.emplace_back(Row{std::int64_t{f.pid}, processes.NameOf(f.pid),
                                                   TextCell(f.path),
                                                   TextCell(sysinfo::FileStateName(f.state))});
            AddOwnerCells(row, processes.OwnerOf(f.pid));
        }
        FitOwnerColumns(table, format, UnitInText::Shown);
    }
    io.out += Render(table, format);
    ReportUnreadable(io, search.unreadable);
    return table.rows.empty() ? kNothing : kFound;
}

} // namespace

constexpr Command kStale{kName,
                         "List the modules whose file was deleted or replaced after it was loaded",
                         AddOptions, Run};

} // namespace cli::commands
