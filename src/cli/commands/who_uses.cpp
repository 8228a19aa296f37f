// who-uses: the processes that have a file loaded, named by its path (that
// file, whatever path or link it is loaded through) or by a bare file name.

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/file_facts.h"
#include "sysinfo/model.h"

#include <CLI/CLI.hpp>

#include <string_view>

namespace cli::commands {
namespace {

constexpr std::string_view kName = "who-uses";

// The option fills args.operands and is not marked required, so an empty list still reaches Run,
// which reports it.
void AddOptions(CLI::App& sub, Arguments& args) {
    sub.add_option("file", args.operands, "A file's path (that file) or a bare file name");
}

int Run(const Arguments& args, Format format, Streams io) {
    if (args.operands.empty())
        return UsageError(io.err, std::string(kName) + ": no file given (a path or a file name)",
                          kName);
    int status = kNothing;
    // Holds only the accepted arguments, so positions can differ from operands: with a rejected
    // first argument and a good second, queries[0] is the second. The dataOnly counts below are
    // matched to this vector by index.
    std::vector<sysinfo::FileQuery> queries;
    for (const std::string& file : args.operands) {
        std::string error;
        if (auto query = sysinfo::MakeFileQuery(file, error))
            queries.push_back(std::move(*query));
        else {
            Message(io, file, error);
            status = kFailed;
        }
    }
    Table table{{{"PID", "pid"}, {"PROCESS", "process"}, {"PATH", "path"}, {"VERSION", "version"}},
                {}};
    AddOwnerColumns(table);
    // With every argument rejected there is nothing to search for, yet the empty table is still
    // rendered, so JSON output stays a valid empty array.
    if (!queries.empty()) {
        FileFacts facts;
        const sysinfo::Search search = sysinfo::FindLoadedFiles(
            queries, [&facts](const sysinfo::Module& f) { return facts.IsImage(f); });
        if (!search.ok) {
            Message(io, std::string(kName), "the process table cannot be read");
            return kFailed;
        }
        const FoundProcesses processes(search, OwnersShown(format, UnitInText::Left));
        // Gives each file a try through every process that has it before any row copies its
        // version. If PID 10's copy cannot be read but PID 20's can, both rows then show the
        // version; in a single pass the row of PID 10 would stay blank.
        for (const sysinfo::Module& f : search.found)
            facts.Of(f);
        for (const sysinfo::Module& f : search.found) {
            Row& row =
                table.rows.emplace_back(Row{std::int64_t{f.pid}, processes.NameOf(f.pid),
                                            TextCell(f.path), TextCell(facts.Shown(f).version)});
            AddOwnerCells(row, processes.OwnerOf(f.pid));
        }
        // Must follow the loop above, since only files marked by Shown are reported.
        facts.ReportUnread(io);
        // A file that is only read is no module: one line says why it is not listed.
        for (std::size_t i = 0; i < search.dataOnly.size() && i < queries.size(); ++i)
            if (const std::size_t n = search.dataOnly[i]; n > 0)
                Message(io, queries[i].argument,
                        "mapped only as data by " + std::to_string(n) +
                            (n == 1 ? " process" : " processes") + " (not a module)");
        ReportUnreadable(io, search.unreadable);
    }
    FitOwnerColumns(table, format, UnitInText::Left);
    io.out += Render(table, format);
    // A rejected argument's kFailed is weighed against the outcome of the remaining ones.
    return Worst(status, table.rows.empty() ? kNothing : kFound);
}

} // namespace

constexpr Command kWhoUses{kName, "List the processes that have a file loaded", AddOptions, Run};

} // namespace cli::commands
