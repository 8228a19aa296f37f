#pragma once
// The console program's commands. Each lives in a file of its own under
// commands/ (its arguments, its help text, its rows) and is registered in the
// one table Commands() gives: the command line knows no command but through
// it, so one left out of the table cannot run.

#include "cli/output.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
} // namespace CLI

namespace cli {

// The exit statuses: 0 found, 1 found nothing, 2 a usage error or a file or
// process that does not exist or cannot be read.
inline constexpr int kFound = 0;
inline constexpr int kNothing = 1;
inline constexpr int kFailed = 2;

// Where a command writes its results (out) and its messages (err).
struct Streams {
    std::string& out;
    std::string& err;
};

// What the command line gave a command, kept for the one run. A command's own
// option, when one has one, gets its place here beside the operands.
struct Arguments {
    std::vector<std::string> operands; // PIDs, names or files, as the command takes them
    // verify's: only the rows no one vouches for, and roots trusted beside the system's.
    bool untrusted = false;
    std::vector<std::string> caFiles;
    // metrics': the file to write instead of standard output.
    std::string output;
    // stale's: one row for each thing to restart rather than for each file.
    bool byUnit = false;
};

struct Command {
    std::string_view name;
    std::string_view description; // its line in --help and the head of its own
    // Adds the command's own arguments to its subcommand, bound to args.
    void (*addOptions)(CLI::App& sub, Arguments& args);
    // Runs it once the line is parsed and --format is known to be one of the
    // forms. A usage error only the command can see (an operand it needs is
    // missing) it reports itself, through UsageError, after those of the line.
    int (*run)(const Arguments& args, Format format, Streams io);
};

// The commands, in the order --help lists them.
std::span<const Command* const> Commands();

namespace commands {
extern const Command kProcesses;
extern const Command kModules;
extern const Command kWhoUses;
extern const Command kVersion;
extern const Command kStale;
extern const Command kVerify;
extern const Command kMetrics;
} // namespace commands

} // namespace cli
