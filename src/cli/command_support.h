#pragma once
// What the commands share: how a message names what it is about, how
// statuses combine, and the cells every table makes the same way.

#include "cli/commands.h"
#include "cli/output.h"
#include "platform/version/byte_source.h"
#include "sysinfo/model.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

inline constexpr const char* kProgram = "drovik-dllinfo";

// What is named comes from outside (a file's or a process's name, a version
// string) and may hold anything: it reaches the terminal escaped, on one line.
void Message(Streams io, const std::string& about, const std::string& reason);

// A usage error: one line that names what was wrong, with the program's name
// in front as every message has it (the words may be the user's own, so they
// are escaped), and where to read more. command is the one given, if any.
int UsageError(std::string& err, const std::string& what, std::string_view command = {});

// One line for the processes a command had to leave out, none for none.
void ReportUnreadable(Streams io, std::size_t count);

// The status of two answers given together: a failure outweighs a find, a
// find outweighs nothing found.
int Worst(int a, int b);

// An empty text is no value: blank in text and CSV, null in JSON.
Cell TextCell(const std::string& text);
Cell CountCell(const std::optional<sysinfo::DWORD>& count);

// A process's name as the console program shows it: the file name part of
// what the process list shows for it.
std::string ProcessNameOf(const sysinfo::Process& process);

// Who the processes a command lists belong to, read for all of them at once
// (on Windows one question to the service manager answers for every one).
class Owners {
public:
    Owners() = default;
    explicit Owners(std::span<const sysinfo::Process> processes);
    explicit Owners(std::span<const sysinfo::Process* const> processes);
    // Nothing for a process that belongs to no unit and no container.
    const sysinfo::Owner* Of(sysinfo::DWORD pid) const;

private:
    std::map<sysinfo::DWORD, sysinfo::Owner> owners_;
};

// Every row about a process ends in its unit and its container, null where
// there is none; the text of the commands that show a unit shows it last, and
// no text shows the container (an ID that long would push every row apart).
void AddOwnerColumns(Table& table);
void AddOwnerCells(Row& row, const sysinfo::Owner* owner);
enum class UnitInText { Shown, Left };
// Whether the form shows an owner's cells at all: reading them costs a file
// for each process, which the text of most commands would not show.
bool OwnersShown(Format format, UnitInText unit);
// The table as the form shows it: in text without the owner's columns it
// leaves out.
void FitOwnerColumns(Table& table, Format format, UnitInText unit);
// Leaves out the column of that key and its cells, if the table has it.
void DropColumn(Table& table, std::string_view key);

// The names and owners of the PIDs a search found, read together; the owners
// only where they are shown.
class FoundProcesses {
public:
    FoundProcesses(const sysinfo::Search& search, bool owners);
    Cell NameOf(sysinfo::DWORD pid) const;
    const sysinfo::Owner* OwnerOf(sysinfo::DWORD pid) const { return owners_.Of(pid); }

private:
    std::map<sysinfo::DWORD, std::string> names_;
    Owners owners_;
};

// The processes that operands name, each once and in the order asked for:
// digits are a process ID, anything else a process name. An operand that
// names none is told of, and makes status a failure.
struct ProcessChoice {
    std::vector<const sysinfo::Process*> chosen;
    std::vector<sysinfo::DWORD> named; // asked for by number
    int status = kNothing;
};
ProcessChoice ChooseProcesses(std::span<const std::string> operands,
                              const std::vector<sysinfo::Process>& processes, Streams io);

// Reads the modules of one chosen process into modules. One asked for by
// number that cannot be read is an error told of; one found by name that may
// not be read is only counted in unreadable. False when it gives no modules.
bool ReadChosenModules(const ProcessChoice& choice, const sysinfo::Process& process,
                       std::vector<sysinfo::Module>& modules, const sysinfo::IsImage& isImage,
                       Streams io, int& status, std::size_t& unreadable);
// The same for every chosen process, read in one pass: each is called, in
// the order chosen, for every process that gives modules.
using EachChosen =
    std::function<void(const sysinfo::Process& process, std::vector<sysinfo::Module>& modules)>;
void ReadChosenModulesOf(const ProcessChoice& choice, const sysinfo::IsImage& isImage, Streams io,
                         int& status, std::size_t& unreadable, const EachChosen& each);

// The bytes of a file on disk, for a judge of who vouches for it; nothing,
// with the system's reason, when it cannot be read.
std::unique_ptr<platform::verinfo::ByteSource> OpenFile(const std::string& path,
                                                        std::string& reason);
// The bytes of the file a process has loaded, as the file holds them: never
// those of a file that has since taken its path.
std::unique_ptr<platform::verinfo::ByteSource> OpenModule(const sysinfo::Module& m,
                                                          std::string& reason);

} // namespace cli
