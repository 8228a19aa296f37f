#pragma once
// What the commands share: how a message names what it is about, how
// statuses combine, and the cells every table makes the same way.

#include "cli/commands.h"
#include "cli/output.h"
#include "sysinfo/model.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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

// The process names of the PIDs a search found, read together.
class ProcessNames {
public:
    explicit ProcessNames(const sysinfo::Search& search);
    Cell Of(sysinfo::DWORD pid) const;

private:
    std::map<sysinfo::DWORD, std::string> names_;
};

} // namespace cli
