// modules: the modules of processes given by ID or by name, with what is
// known of each loaded file.

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/file_facts.h"
#include "sysinfo/model.h"

#include <CLI/CLI.hpp>

#include <span>
#include <string_view>
#include <utility>

namespace cli::commands {
namespace {

using ProcessRow = sysinfo::Process;

constexpr std::string_view kName = "modules";

void AddOptions(CLI::App& sub, Arguments& args) {
    // Not marked as required, so an empty list gets through the parser and Run reports it as a
    // usage error.
    sub.add_option("process", args.operands, "A process ID or a process name");
}

// Works in two passes: the first reads the modules of each chosen process and gathers facts on
// their files, the second makes the rows from what was gathered.
int Run(const Arguments& args, Format format, Streams io) {
    if (args.operands.empty())
        return UsageError(io.err, std::string(kName) + ": no process given (a process ID or name)",
                          kName);
    const auto processes = sysinfo::ReadProcesses();
    if (!processes) {
        Message(io, std::string(kName), "the process table cannot be read");
        return kFailed;
    }
    ProcessChoice choice = ChooseProcesses(args.operands, *processes, io);
    // Starts from the outcome of choosing the processes; reading their modules may change it
    // before the return joins it with whether there are rows.
    int status = choice.status;
    Table table{{{"PID", "pid"},
                 {"PROCESS", "process"},
                 {"NAME", "name"},
                 {"PATH", "path"},
                 {"SIZE", "size"},
                 {"MAPPINGS", "mappings"},
                 {"USERS", "users"},
                 {"KIND", "kind"},
                 {"VERSION", "version"},
                 {"STALE", "stale"}},
                {}};
    FileFacts facts;
    const auto isImage = [&facts](const sysinfo::Module& m) { return facts.IsImage(m); };
    std::size_t unreadable = 0;
    sysinfo::UsageCount usage; // one count of users for every process
    std::vector<sysinfo::Module> modules;
    // Every file is read before a row is made, so that a file one process
    // would not show is still told of by what another one shows of it.
    std::vector<std::pair<const ProcessRow*, sysinfo::Module>> found;
    for (const ProcessRow* p : choice.chosen) {
        // A process whose modules cannot be had is skipped, and the others are still listed.
        if (!ReadChosenModules(choice, *p, modules, isImage, io, status, unreadable))
            continue;
        // Has to come before the loop below, which moves the modules out of the vector together
        // with their user counts.
        sysinfo::CountUsers(modules, usage);
        for (sysinfo::Module& m : modules) {
            // Called for what it records in facts, not for its result, and before the move, which
            // would leave m without its path. Shown() draws on it in the second pass.
            facts.Of(m);
            found.emplace_back(p, std::move(m));
        }
    }
    // The owner columns go after the table's own, as AddOwnerCells puts its cells at the end of
    // each row.
    AddOwnerColumns(table);
    // Owners are looked up only if this format shows them; otherwise an empty set serves the same
    // calls below.
    const Owners owners = OwnersShown(format, UnitInText::Left)
                              ? Owners{std::span<const ProcessRow* const>(choice.chosen)}
                              : Owners{};
    for (const auto& [p, m] : found) {
        const FileFacts::Facts& f = facts.Shown(m);
        Row& row = table.rows.emplace_back(
            Row{std::int64_t{p->pid}, TextCell(ProcessNameOf(*p)), TextCell(m.name),
                TextCell(m.path), std::int64_t(m.size), CountCell(m.mappings), CountCell(m.users),
                TextCell(f.kind), TextCell(f.version), TextCell(sysinfo::FileStateName(m.state))});
        AddOwnerCells(row, owners.Of(p->pid));
    }
    FitOwnerColumns(table, format, UnitInText::Left);
    io.out += Render(table, format);
    facts.ReportUnread(io);
    ReportUnreadable(io, unreadable);
    return Worst(status, table.rows.empty() ? kNothing : kFound);
}

} // namespace

constexpr Command kModules{kName, "List the modules of processes, by PID or name", AddOptions, Run};

} // namespace cli::commands
