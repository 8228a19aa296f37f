/*
 * Turns a command's operands into processes, reads their modules, opens the files behind them and
 * shapes the messages and cells that tell of them. ChooseProcesses comes first: it points into the
 * caller's process list and notes which IDs were asked for by number. The module readers use that
 * note to tell a failure from a process merely left out, whose count is what ReportUnreadable
 * takes. Failures set status to kFailed and nothing here sets it back, so one bad operand doesn't
 * stop the rest yet still shows in the result.
 */
#include "cli/command_support.h"

#include "common/text.h"

#include <algorithm>
#include <cstring>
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
bool NamesProcess(const sysinfo::Process& p, const std::string& wanted) {
    constexpr std::string_view kDeleted = " (deleted)";
    // listed has to outlive name, which is a view into it.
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
bool IsPid(const std::string& text, std::optional<sysinfo::DWORD>& pid) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Leading zeros don't count towards the length: "0042" leaves "42", and "000" leaves nothing,
    // which the "0" put in front below turns into 0.
    const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
    pid.reset();
    // Ten digits are enough for the largest 32-bit value, 4294967295, and make at most 9999999999,
    // so stoull can't overflow and throw. 4294967296 passes the length test but not the value
    // test: pid stays empty and the text still counts as an ID.
    if (text.size() - first <= 10)
        if (const unsigned long long value = std::stoull("0" + text.substr(first));
            value <= 0xffffffffull)
            pid = static_cast<sysinfo::DWORD>(value);
    return true;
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

// Not simply the greater number: with the exit statuses 0 found, 1 nothing found and 2 failed, a
// find beside an empty answer gives 0.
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

Owners::Owners(std::span<const sysinfo::Process> processes)
    : owners_(sysinfo::ReadOwners(processes)) {}

Owners::Owners(std::span<const sysinfo::Process* const> processes) {
    std::vector<sysinfo::Process> copies;
    copies.reserve(processes.size());
    for (const sysinfo::Process* p : processes)
        copies.push_back(*p);
    owners_ = sysinfo::ReadOwners(copies);
}

const sysinfo::Owner* Owners::Of(sysinfo::DWORD pid) const {
    const auto it = owners_.find(pid);
    return it == owners_.end() ? nullptr : &it->second;
}

void AddOwnerColumns(Table& table) {
    table.columns.push_back({"UNIT", "unit"});
    table.columns.push_back({"CONTAINER", "container"});
}

// Pushes two cells even without an owner, in the order AddOwnerColumns adds the columns: a shorter
// row would no longer line up with what DropColumn erases by position.
void AddOwnerCells(Row& row, const sysinfo::Owner* owner) {
    row.push_back(owner != nullptr ? TextCell(owner->unit) : Cell{});
    row.push_back(owner != nullptr ? TextCell(owner->container) : Cell{});
}

bool OwnersShown(Format format, UnitInText unit) {
    return format != Format::Text || unit == UnitInText::Shown;
}

// Comes after the rows are filled: a row added later would still carry cells for the dropped
// columns.
void FitOwnerColumns(Table& table, Format format, UnitInText unit) {
    if (format != Format::Text)
        return;
    DropColumn(table, "container");
    if (unit == UnitInText::Left)
        DropColumn(table, "unit");
}

void DropColumn(Table& table, std::string_view key) {
    const auto it = std::find_if(table.columns.begin(), table.columns.end(),
                                 [key](const Column& c) { return c.key == key; });
    if (it == table.columns.end())
        return;
    // The position is taken before the erase, which invalidates the iterator. With columns PID,
    // UNIT and CONTAINER, dropping "unit" gives at = 1 and each row loses its second cell, so
    // every row must have a cell there.
    const auto at = it - table.columns.begin();
    table.columns.erase(it);
    for (Row& row : table.rows)
        row.erase(row.begin() + at);
}

FoundProcesses::FoundProcesses(const sysinfo::Search& search, bool owners) {
    std::vector<sysinfo::DWORD> pids;
    // Drops repeats only where they are adjacent, which is enough when a process's modules come
    // together in the search: 7, 7, 9 gives 7, 9, while 7, 9, 7 would keep all three. names_ holds
    // one entry for an ID either way.
    for (const sysinfo::Module& f : search.found)
        if (pids.empty() || pids.back() != f.pid)
            pids.push_back(f.pid);
    // When the processes can't be read, both maps stay empty and NameOf gives an empty cell, so
    // what was found can still be listed without names.
    if (const auto processes = sysinfo::ReadProcessesOf(pids)) {
        for (const sysinfo::Process& p : *processes)
            names_.emplace(p.pid, ProcessNameOf(p));
        if (owners)
            owners_ = Owners(std::span<const sysinfo::Process>(*processes));
    }
}

Cell FoundProcesses::NameOf(sysinfo::DWORD pid) const {
    const auto it = names_.find(pid);
    return it == names_.end() ? Cell{} : TextCell(it->second);
}

// The chosen pointers are into processes, so that vector must outlive the choice and must not grow
// or be reordered meanwhile.
ProcessChoice ChooseProcesses(std::span<const std::string> operands,
                              const std::vector<sysinfo::Process>& processes, Streams io) {
    ProcessChoice out;
    const auto choose = [&](const sysinfo::Process& p) {
        // Comparing addresses is enough, as every pointer comes from the same vector: "42"
        // followed by the name of process 42 lists it once.
        if (std::find(out.chosen.begin(), out.chosen.end(), &p) == out.chosen.end())
            out.chosen.push_back(&p);
    };
    for (const std::string& target : operands) {
        std::optional<sysinfo::DWORD> pid;
        if (IsPid(target, pid)) {
            const auto it =
                std::find_if(processes.begin(), processes.end(),
                             [pid](const sysinfo::Process& p) { return pid && p.pid == *pid; });
            if (it == processes.end()) {
                Message(io, target, "no such process");
                out.status = kFailed;
                continue;
            }
            out.named.push_back(*pid);
            choose(*it);
            continue;
        }
        // A name can stand for several processes, so the loop doesn't stop at the first. any
        // records a match even where choose skips a process already taken; otherwise a repeated
        // name would be reported as unknown.
        bool any = false;
        for (const sysinfo::Process& p : processes)
            if (NamesProcess(p, target)) {
                choose(p);
                any = true;
            }
        if (!any) {
            Message(io, target, "no process of that name");
            out.status = kFailed;
        }
    }
    return out;
}

namespace {

// What reading a chosen process's modules gave, told as the command tells it;
// false when it gives no modules.
bool TakeChosenModules(const ProcessChoice& choice, const sysinfo::Process& process,
                       sysinfo::Access access, Streams io, int& status,
                       std::size_t& unreadable) {
    // A process named both ways counts as asked for by number, so its failure is told and not
    // merely counted.
    const bool askedByNumber =
        std::find(choice.named.begin(), choice.named.end(), process.pid) != choice.named.end();
    if (access == sysinfo::Access::Denied) {
        if (askedByNumber) {
            Message(io, std::to_string(process.pid), "permission denied");
            status = kFailed;
        } else {
            ++unreadable;
        }
        return false;
    }
    // One picked by name may end between the listing and the read without that being an error: it
    // goes on to the return of true.
    if (access == sysinfo::Access::Gone && askedByNumber) {
        Message(io, std::to_string(process.pid), "the process ended");
        status = kFailed;
        return false;
    }
    return true;
}

} // namespace

bool ReadChosenModules(const ProcessChoice& choice, const sysinfo::Process& process,
                       std::vector<sysinfo::Module>& modules, const sysinfo::IsImage& isImage,
                       Streams io, int& status, std::size_t& unreadable) {
    const sysinfo::Access access = sysinfo::ReadModules(process.pid, modules, isImage);
    return TakeChosenModules(choice, process, access, io, status, unreadable);
}

void ReadChosenModulesOf(const ProcessChoice& choice, const sysinfo::IsImage& isImage, Streams io,
                         int& status, std::size_t& unreadable, const EachChosen& each) {
    sysinfo::ReadModulesOf(
        choice.chosen,
        [&](const sysinfo::Process& process, sysinfo::Access access,
            std::vector<sysinfo::Module>& modules) {
            if (TakeChosenModules(choice, process, access, io, status, unreadable))
                each(process, modules);
        },
        isImage);
}

std::unique_ptr<platform::verinfo::ByteSource> OpenFile(const std::string& path,
                                                        std::string& reason) {
    auto file = platform::verinfo::FileSource::open(path.c_str());
    if (!file) {
        const auto failure = platform::verinfo::lastFileFailure();
        reason = failure.error ? std::string(std::strerror(failure.error))
                               : std::string("it cannot be read");
        return nullptr;
    }
    return std::make_unique<platform::verinfo::FileSource>(std::move(*file));
}

namespace {

// Why a loaded file cannot be judged where only its image in memory is left:
// its signature and its checksum are over the file's bytes as it held them.
std::string OnlyTheImageLeft(const sysinfo::Module& m) {
    return std::string("the loaded file was ") + sysinfo::FileStateName(m.state) +
           ", and only its image in memory can be read";
}

} // namespace

std::unique_ptr<platform::verinfo::ByteSource> OpenModule(const sysinfo::Module& m,
                                                          std::string& reason) {
#ifdef _WIN32
    // The file is opened by its path, which stands for the loaded file only while the state is
    // Current; otherwise another file's bytes could be judged in its place.
    if (m.state != sysinfo::FileState::Current) {
        reason = OnlyTheImageLeft(m);
        return nullptr;
    }
    return OpenFile(m.path, reason);
#else
    auto loaded = sysinfo::OpenLoadedFile(m, reason);
    if (!loaded)
        return nullptr;
    // Bytes laid out as in memory need not sit at the offsets they had in the file, so they can't
    // stand in for it.
    if (loaded->imageLayout()) {
        reason = OnlyTheImageLeft(m);
        return nullptr;
    }
    return std::make_unique<sysinfo::LoadedBytes>(std::move(*loaded));
#endif
}

} // namespace cli
