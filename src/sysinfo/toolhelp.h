#pragma once
// The process information services the forms are written against: the shape of
// the Windows ToolHelp API, laid once over the model (model.h), so the same
// form code runs on both systems. The snapshot functions and CloseHandle are
// neutral code; opening and ending a process is each system's own.

#include "sysinfo/model.h"

#include <cstdint>
#include <string>

namespace sysinfo {

using UINT = unsigned int;
using BOOL = int;
using ULONG_PTR = std::uintptr_t;
using HANDLE = void*;
using HMODULE = void*;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

inline constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;
inline constexpr DWORD TH32CS_SNAPMODULE = 0x00000008;
inline constexpr DWORD PROCESS_ALL_ACCESS = 0x001F0FFF;

inline constexpr int MAX_PATH = 260;
inline constexpr int MAX_MODULE_NAME32 = 255;

// Bytes in a record's narrow text fields, for a text of up to `units`
// characters of the system's own (MAX_PATH - 1 for a path, MAX_MODULE_NAME32
// for a module's name), NUL included. Windows counts those characters in
// UTF-16 units, any of which can take three bytes in our UTF-8, so a field
// there has room for every path the system allows whatever its letters. On
// Linux a path is bytes already, and the records keep Windows' sizes.
#ifdef _WIN32
inline constexpr int kNarrowBytesPerUnit = 3;
#else
inline constexpr int kNarrowBytesPerUnit = 1;
#endif
constexpr int NarrowFieldBytes(int units) {
    return kNarrowBytesPerUnit * units + 1;
}
// The path fields: 778 bytes on Windows, MAX_PATH on Linux.
inline constexpr int kNarrowPathBytes = NarrowFieldBytes(MAX_PATH - 1);

struct PROCESSENTRY32 {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    ULONG_PTR th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    char szExeFile[kNarrowPathBytes];
};

struct MODULEENTRY32 {
    DWORD dwSize;
    DWORD th32ModuleID;
    DWORD th32ProcessID;
    DWORD GlblcntUsage;
    DWORD ProccntUsage;
    BYTE* modBaseAddr;
    DWORD modBaseSize;
    HMODULE hModule;
    char szModule[NarrowFieldBytes(MAX_MODULE_NAME32)];
    char szExePath[kNarrowPathBytes];
};

// Names are bytes in the program's narrow encoding (on Windows UTF-8, cut at a
// character boundary when longer than the field); a path that does not fit is
// left empty rather than cut, since a cut path would name another file. On
// Windows only a path longer than the system's MAX_PATH can fail to fit.
// A snapshot reads everything when it is taken; First/Next walk that fixed list.
// Failure gives INVALID_HANDLE_VALUE, on which every First/Next returns 0.
// The caller sets dwSize to the record's size before First, as on Windows, where
// a smaller record is refused. On Linux a snapshot fails only when the process
// table itself cannot be read; the modules of a process that cannot be read or has
// ended are an empty snapshot. Every handle is released with CloseHandle.
HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID);
BOOL Process32First(HANDLE hSnapshot, PROCESSENTRY32* lppe);
BOOL Process32Next(HANDLE hSnapshot, PROCESSENTRY32* lppe);
BOOL Module32First(HANDLE hSnapshot, MODULEENTRY32* lpme);
BOOL Module32Next(HANDLE hSnapshot, MODULEENTRY32* lpme);

// 0 when the process does not exist, may not be signalled by us, or is one
// that no signal ends (a kernel thread).
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
// Nonzero only when the process has ended; a process that is still there after
// a short, bounded wait gives 0.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
BOOL CloseHandle(HANDLE hObject);

// Not part of ToolHelp: a process ID alone can be reused, so the process list
// keeps each row's start time beside it and the kill command compares it with
// the start time of the process it opened. The unit is the backend's own
// (clock ticks since boot on Linux, FILETIME on Windows); 0 means unknown.
//
// Start time of the process that the last successful Process32First/Next on
// this snapshot returned.
std::uint64_t Process32StartTime(HANDLE hSnapshot);
// Start time of an opened process; 0 when it cannot be read.
std::uint64_t GetProcessStartTime(HANDLE hProcess);

// Not part of ToolHelp either: a module snapshot's GlblcntUsage is the count
// of processes that load the file (Linux), which costs as much as everything
// else in a snapshot together. The caller holds one count for the snapshots
// of one user action; without one, each snapshot counts afresh.
HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID, UsageCount& users);

} // namespace sysinfo
