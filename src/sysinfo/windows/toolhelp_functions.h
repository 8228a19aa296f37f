#pragma once
// The kernel32 functions the Windows reader walks and opens processes with,
// as one table. Tests put a table of their own in place, to serve chosen wide
// records through the reader's own conversion; the program always runs on the
// real kernel32.
// Include after sysinfo/toolhelp.h and sysinfo/model.h: <windows.h> defines
// some of their names as macros.

#include "common/windows_api.h"
// <tlhelp32.h> needs the types of <windows.h>.
#include <tlhelp32.h>

#include <cstdint>

namespace sysinfo {

// The types are the ones the system declares for the functions, calling
// convention included: a pointer looked up by name is called as exactly what
// it is, and a test's stand-in must have that very type.
struct ToolHelpFunctions {
    decltype(&::CreateToolhelp32Snapshot) createSnapshot = nullptr;
    decltype(&::Process32FirstW) process32First = nullptr;
    decltype(&::Process32NextW) process32Next = nullptr;
    decltype(&::Module32FirstW) module32First = nullptr;
    decltype(&::Module32NextW) module32Next = nullptr;
    decltype(&::OpenProcess) openProcess = nullptr;
    decltype(&::TerminateProcess) terminateProcess = nullptr;
    decltype(&::CloseHandle) closeHandle = nullptr;
    decltype(&::GetExitCodeProcess) getExitCodeProcess = nullptr;
    decltype(&::GetProcessTimes) getProcessTimes = nullptr;
    decltype(&::WaitForSingleObject) waitForSingleObject = nullptr;
    decltype(&::QueryFullProcessImageNameW) queryFullProcessImageName = nullptr;
};

// Every ToolHelp call from now on goes to `functions` (which must outlive its
// use); nullptr puts the real kernel32 back. Set between snapshots, never
// while one is open.
void SetToolHelpFunctions(const ToolHelpFunctions* functions);
// The table in force: a test's, or kernel32's. The snapshot functions are
// null on a kernel32 without them.
const ToolHelpFunctions& ToolHelp();

// When a process started, as a FILETIME; 0 when it cannot be read.
std::uint64_t CreationTime(::HANDLE process);

} // namespace sysinfo
