#pragma once
// Builds the contents of a snapshot from a /proc tree. Everything is read when the
// snapshot is taken; the ToolHelp layer only walks the vectors afterwards.

#include "sysinfo/toolhelp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sysinfo::linuxproc {

// What a process snapshot keeps: a few numbers per process and all names in one
// buffer, rather than a full PROCESSENTRY32 each, so a crowded system costs a
// few bytes per row and no big copies while the list grows.
struct ProcessList {
    struct Row {
        DWORD pid;
        DWORD ppid;
        DWORD threads;
        LONG priority;
        std::uint64_t startTime; // stat (22)
        std::uint32_t nameOffset;
        std::uint32_t nameLength;
    };
    std::vector<Row> rows;
    std::string names;

    // The ToolHelp record of row i.
    void Fill(std::size_t i, PROCESSENTRY32& pe) const;
};

// Every process that could be read whole; nothing when the root cannot be read.
std::optional<ProcessList> ReadProcesses(const std::string& root);

// The modules of one process, the executable first. An empty list when that
// process cannot be read or has ended; nothing when the root cannot be read.
std::optional<std::vector<MODULEENTRY32>> ReadModules(const std::string& root, pid_t pid);

// stat (22) of one process as the tree shows it now; 0 when it cannot be read.
std::uint64_t ReadStartTime(const std::string& root, pid_t pid);

} // namespace sysinfo::linuxproc
