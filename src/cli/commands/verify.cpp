// verify: whether someone vouches for the code that is loaded (a package
// that recorded its checksum, a signature over it), for the modules of
// processes or for files on disk.

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/file_facts.h"
#include "sysinfo/model.h"
#include "trust/sources.h"
#include "trust/verdict.h"

#include <CLI/CLI.hpp>

#include <set>
#include <string_view>
#include <utility>

namespace cli::commands {
namespace {

constexpr std::string_view kName = "verify";

// A path names a file on disk; anything else is a process ID or name.
bool IsFilePath(const std::string& operand) {
#ifdef _WIN32
    return operand.find_first_of("/\\") != std::string::npos;
#else
    return operand.find('/') != std::string::npos;
#endif
}

void AddOptions(CLI::App& sub, Arguments& args) {
    sub.add_flag("--untrusted", args.untrusted,
                 "Only the files no package or signature vouches for; exit 1 when there are none");
    sub.add_option("--ca", args.caFiles,
                   "A certificate (PEM or DER) trusted as a root of signatures, beside the "
                   "system's; may be given more than once")
        ->type_name("FILE")
        // One file each time it is given: the words after it are targets.
        ->allow_extra_args(false);
    sub.add_option("target", args.operands,
                   "A process ID, a process name, or a file's path (every process when none)");
}

int Run(const Arguments& args, Format format, Streams io) {
    int status = kNothing;
    // A root that cannot be read would quietly leave signatures untrusted.
    for (const std::string& ca : args.caFiles) {
        std::string reason;
        if (!OpenFile(ca, reason)) {
            Message(io, ca, reason);
            status = kFailed;
        }
    }
    trust::Judge judge(trust::SystemDatabases(), trust::SystemSignatureChecker(args.caFiles));
    Table table{{{"PID", "pid"},
                 {"PROCESS", "process"},
                 {"PATH", "path"},
                 {"TRUST", "trust"},
                 {"VOUCHED BY", "vouched_by"},
                 {"SHA256", "sha256"}},
                {}};
    AddOwnerColumns(table);
    std::set<const trust::Verdict*> told; // each file's reason once
    const auto add = [&](Cell pid, Cell process, const sysinfo::Owner* owner,
                         const std::string& path, const trust::Verdict& v) {
        if (v.trust == trust::Trust::Unknown && told.insert(&v).second)
            Message(io, path, v.reason);
        if (args.untrusted && trust::IsVouched(v.trust))
            return;
        // The text form shows no digest: a row for every module of thousands
        // of processes need not carry one.
        Row& row = table.rows.emplace_back(
            Row{std::move(pid), std::move(process), TextCell(path),
                std::string(trust::TrustName(v.trust)), TextCell(v.vouchedBy),
                format == Format::Text ? Cell{} : TextCell(v.sha256)});
        AddOwnerCells(row, owner);
    };

    std::vector<std::string> targets;
    for (const std::string& operand : args.operands) {
        if (!IsFilePath(operand)) {
            targets.push_back(operand);
            continue;
        }
        std::string error;
        const auto query = sysinfo::MakeFileQuery(operand, error);
        if (!query) {
            Message(io, operand, error);
            status = kFailed;
            continue;
        }
        const std::string path = query->fullPath.empty() ? operand : query->fullPath;
        add({}, {}, nullptr, path, judge.Of({path, query->file, [&path](std::string& reason) {
                                                 return OpenFile(path, reason);
                                             }}));
    }

    if (args.operands.empty() || !targets.empty()) {
        const auto processes = sysinfo::ReadProcesses();
        if (!processes) {
            Message(io, std::string(kName), "the process table cannot be read");
            return kFailed;
        }
        ProcessChoice choice;
        if (args.operands.empty())
            for (const sysinfo::Process& p : *processes)
                choice.chosen.push_back(&p);
        else
            choice = ChooseProcesses(targets, *processes, io);
        status = Worst(status, choice.status);
        const Owners owners = OwnersShown(format, UnitInText::Left)
                                  ? Owners{std::span<const sysinfo::Process* const>(choice.chosen)}
                                  : Owners{};
        FileFacts facts;
        const auto isImage = [&facts](const sysinfo::Module& m) { return facts.IsImage(m); };
        std::size_t unreadable = 0;
        ReadChosenModulesOf(
            choice, isImage, io, status, unreadable,
            [&](const sysinfo::Process& p, std::vector<sysinfo::Module>& modules) {
                const Cell process = TextCell(ProcessNameOf(p));
                for (const sysinfo::Module& m : modules) {
                    if (m.path.empty())
                        continue;
                    add(std::int64_t{p.pid}, process, owners.Of(p.pid), m.path,
                        judge.Of({m.path, m.file,
                                  [&m](std::string& reason) { return OpenModule(m, reason); }}));
                }
            });
        ReportUnreadable(io, unreadable);
    }

    // The digest is for a look-up of the user's own; the text form keeps to
    // the columns a reader scans.
    if (format == Format::Text)
        DropColumn(table, "sha256");
    FitOwnerColumns(table, format, UnitInText::Left);
    io.out += Render(table, format);
    return Worst(status, table.rows.empty() ? kNothing : kFound);
}

} // namespace

constexpr Command kVerify{kName,
                          "Tell who vouches for the code that is loaded: its package or its "
                          "signature",
                          AddOptions, Run};

} // namespace cli::commands
