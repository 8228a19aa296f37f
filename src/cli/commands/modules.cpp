// modules: the modules of processes given by ID or by name, with what is
// known of each loaded file.

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/file_facts.h"
#include "common/text.h"
#include "sysinfo/model.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace cli::commands {
namespace {

using sysinfo::DWORD;
using ProcessRow = sysinfo::Process;

constexpr std::string_view kName = "modules";

// Names on Windows, and Windows names under Wine, are the same whatever their case.
bool SameProcessName(std::string_view name, std::string_view wanted) {
#ifdef _WIN32
    return name.size() == wanted.size() && common::CompareText(name, wanted) == 0;
#else
    return name == wanted;
#endif
}

// A name asked for matches the process's name, also without the kernel's mark
// of a program whose file was replaced (after an update that is exactly the
// process one looks for), or its program file's name (a program started
// through a link, awk for mawk, is named after the link).
bool NamesProcess(const ProcessRow& p, const std::string& wanted) {
    constexpr std::string_view kDeleted = " (deleted)";
    const std::string listed = ProcessNameOf(p);
    const std::string_view name = listed;
    if (SameProcessName(name, wanted))
        return true;
    if (name.ends_with(kDeleted) &&
        SameProcessName(name.substr(0, name.size() - kDeleted.size()), wanted))
        return true;
    return !p.path.empty() && SameProcessName(common::SplitPath(p.path).name, wanted);
}

// Digits alone are a process ID, however many: one too large for any process
// is still an ID that no process has, not a name. pid is set when it fits.
bool IsPid(const std::string& text, std::optional<DWORD>& pid) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
    pid.reset();
    if (text.size() - first <= 10)
        if (const unsigned long long value = std::stoull("0" + text.substr(first));
            value <= 0xffffffffull)
            pid = static_cast<DWORD>(value);
    return true;
}

void AddOptions(CLI::App& sub, Arguments& args) {
    sub.add_option("process", args.operands, "A process ID or a process name");
}

int Run(const Arguments& args, Format format, Streams io) {
    if (args.operands.empty())
        return UsageError(io.err, std::string(kName) + ": no process given (a process ID or name)",
                          kName);
    const auto processes = sysinfo::ReadProcesses();
    if (!processes) {
        Message(io, std::string(kName), "the process table cannot be read");
        return kFailed;
    }
    int status = kNothing;
    // Each process once, in the order asked for.
    std::vector<const ProcessRow*> chosen;
    const auto choose = [&](const ProcessRow& p) {
        if (std::find(chosen.begin(), chosen.end(), &p) == chosen.end())
            chosen.push_back(&p);
    };
    std::vector<DWORD> named; // PIDs asked for by number: a failure to read one is an error
    for (const std::string& target : args.operands) {
        std::optional<DWORD> pid;
        if (IsPid(target, pid)) {
            const auto it =
                std::find_if(processes->begin(), processes->end(),
                             [pid](const ProcessRow& p) { return pid && p.pid == *pid; });
            if (it == processes->end()) {
                Message(io, target, "no such process");
                status = kFailed;
                continue;
            }
            named.push_back(*pid);
            choose(*it);
            continue;
        }
        bool any = false;
        for (const ProcessRow& p : *processes)
            if (NamesProcess(p, target)) {
                choose(p);
                any = true;
            }
        if (!any) {
            Message(io, target, "no process of that name");
            status = kFailed;
        }
    }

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
    for (const ProcessRow* p : chosen) {
        const sysinfo::Access access = sysinfo::ReadModules(p->pid, modules, isImage);
        const bool askedByNumber = std::find(named.begin(), named.end(), p->pid) != named.end();
        if (access == sysinfo::Access::Denied) {
            if (askedByNumber) {
                Message(io, std::to_string(p->pid), "permission denied");
                status = kFailed;
            } else {
                ++unreadable;
            }
            continue;
        }
        if (access == sysinfo::Access::Gone && askedByNumber) {
            Message(io, std::to_string(p->pid), "the process ended");
            status = kFailed;
            continue;
        }
        sysinfo::CountUsers(modules, usage);
        for (sysinfo::Module& m : modules) {
            facts.Of(m);
            found.emplace_back(p, std::move(m));
        }
    }
    for (const auto& [p, m] : found) {
        const FileFacts::Facts& f = facts.Shown(m);
        table.rows.push_back({std::int64_t{p->pid}, TextCell(ProcessNameOf(*p)), TextCell(m.name),
                              TextCell(m.path), std::int64_t(m.size), CountCell(m.mappings),
                              CountCell(m.users), TextCell(f.kind), TextCell(f.version),
                              TextCell(sysinfo::FileStateName(m.state))});
    }
    io.out += Render(table, format);
    facts.ReportUnread(io);
    ReportUnreadable(io, unreadable);
    return Worst(status, table.rows.empty() ? kNothing : kFound);
}

} // namespace

constexpr Command kModules{kName, "List the modules of processes, by PID or name", AddOptions, Run};

} // namespace cli::commands
