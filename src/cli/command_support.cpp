#include "cli/command_support.h"

#include "common/text.h"

#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace cli {
namespace {

// Which processes these are, and how to see them, where it can be said.
std::string UnreadableHint() {
#ifdef _WIN32
    return " (other users' or protected processes; run as administrator to see them)";
#else
    return ::geteuid() == 0 ? "" : " (other users' processes; run as root to see them)";
#endif
}

} // namespace

void Message(Streams io, const std::string& about, const std::string& reason) {
    io.err += std::string(kProgram) + ": " + EscapeText(about) + ": " + EscapeText(reason) + "\n";
}

int UsageError(std::string& err, const std::string& what, std::string_view command) {
    err += std::string(kProgram) + ": " + EscapeText(what) + "\n";
    err += "Try '" + std::string(kProgram) + (command.empty() ? "" : " " + std::string(command)) +
           " --help' for more information.\n";
    return kFailed;
}

void ReportUnreadable(Streams io, std::size_t count) {
    if (count == 0)
        return;
    io.err += std::string(kProgram) + ": " + std::to_string(count) +
              (count == 1 ? " process" : " processes") + " left out: permission denied" +
              UnreadableHint() + "\n";
}

int Worst(int a, int b) {
    if (a == kFailed || b == kFailed)
        return kFailed;
    return a == kFound || b == kFound ? kFound : kNothing;
}

Cell TextCell(const std::string& text) {
    return text.empty() ? Cell{} : Cell{text};
}

Cell CountCell(const std::optional<sysinfo::DWORD>& count) {
    return count ? Cell{std::int64_t{*count}} : Cell{};
}

std::string ProcessNameOf(const sysinfo::Process& process) {
    return common::SplitPath(sysinfo::ListedName(process)).name;
}

ProcessNames::ProcessNames(const sysinfo::Search& search) {
    std::vector<sysinfo::DWORD> pids;
    for (const sysinfo::Module& f : search.found)
        if (pids.empty() || pids.back() != f.pid)
            pids.push_back(f.pid);
    if (const auto processes = sysinfo::ReadProcessesOf(pids))
        for (const sysinfo::Process& p : *processes)
            names_.emplace(p.pid, ProcessNameOf(p));
}

Cell ProcessNames::Of(sysinfo::DWORD pid) const {
    const auto it = names_.find(pid);
    return it == names_.end() ? Cell{} : TextCell(it->second);
}

} // namespace cli
