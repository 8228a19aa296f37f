#pragma once
// The console program's commands. Each writes its results to out and its
// messages to err, and gives the exit status: 0 found, 1 found nothing, 2 a
// file or process that does not exist or cannot be read.

#include "cli/output.h"

#include <string>
#include <vector>

namespace cli {

inline constexpr int kFound = 0;
inline constexpr int kNothing = 1;
inline constexpr int kFailed = 2;

struct Streams {
    std::string& out;
    std::string& err;
};

int Processes(Format format, Streams io);
int Modules(const std::vector<std::string>& targets, Format format, Streams io);
int WhoUses(const std::vector<std::string>& files, Format format, Streams io);
int Version(const std::vector<std::string>& files, Format format, Streams io);
int Stale(Format format, Streams io);

} // namespace cli
