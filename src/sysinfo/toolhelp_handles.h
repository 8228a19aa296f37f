#pragma once
// The handles the ToolHelp functions give out are keys into one table
// (toolhelp.cpp) whose entries own what they hold: a snapshot's records, or
// a process a system opened. CloseHandle is an erase on both systems, nothing
// leaks when a caller forgets one, and a handle used after it was closed
// reaches nothing, not even a newer object.

#include "sysinfo/toolhelp.h"

#include <functional>
#include <memory>

namespace sysinfo {

// A process as each system opens it: a pidfd on Linux, the system's process
// handle on Windows. Defined, and destroyed, by each system.
struct OpenedProcess;
struct OpenedProcessDeleter {
    void operator()(OpenedProcess* process) const;
};
using OpenedProcessPtr = std::unique_ptr<OpenedProcess, OpenedProcessDeleter>;

// The handle that names process from now on; never 0 or INVALID_HANDLE_VALUE.
HANDLE AddProcessHandle(OpenedProcessPtr process);
// Runs use on the process h names, holding it meanwhile; false when h names
// none.
bool WithProcess(HANDLE h, const std::function<void(OpenedProcess& process)>& use);

} // namespace sysinfo
