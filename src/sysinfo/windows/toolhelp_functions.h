#pragma once
// The kernel32 functions the Windows ToolHelp backend calls, as one table.
// Tests put a table of their own in place, to serve chosen wide records through
// the backend's own conversion; the program always runs on the real kernel32.
// Include after sysinfo/toolhelp.h: <windows.h> defines some of its names as
// macros.

#include "common/windows_api.h"
// <tlhelp32.h> needs the types of <windows.h>.
#include <tlhelp32.h>

namespace sysinfo {

struct ToolHelpFunctions {
    ::HANDLE(WINAPI* createSnapshot)(::DWORD, ::DWORD) = nullptr;
    ::BOOL(WINAPI* process32First)(::HANDLE, ::PROCESSENTRY32W*) = nullptr;
    ::BOOL(WINAPI* process32Next)(::HANDLE, ::PROCESSENTRY32W*) = nullptr;
    ::BOOL(WINAPI* module32First)(::HANDLE, ::MODULEENTRY32W*) = nullptr;
    ::BOOL(WINAPI* module32Next)(::HANDLE, ::MODULEENTRY32W*) = nullptr;
    ::HANDLE(WINAPI* openProcess)(::DWORD, ::BOOL, ::DWORD) = nullptr;
    ::BOOL(WINAPI* terminateProcess)(::HANDLE, ::UINT) = nullptr;
    ::BOOL(WINAPI* closeHandle)(::HANDLE) = nullptr;
    ::BOOL(WINAPI* getExitCodeProcess)(::HANDLE, ::DWORD*) = nullptr;
    ::BOOL(WINAPI* getProcessTimes)(::HANDLE, ::FILETIME*, ::FILETIME*, ::FILETIME*,
                                    ::FILETIME*) = nullptr;
};

// Every ToolHelp call from now on goes to `functions` (which must outlive its
// use); nullptr puts the real kernel32 back. Set between snapshots, never
// while one is open.
void SetToolHelpFunctions(const ToolHelpFunctions* functions);

} // namespace sysinfo
