// Opening and ending a process on Windows: the system's process handle, kept
// in the ToolHelp handle table and closed when its entry goes.

#include "sysinfo/toolhelp.h"
#include "sysinfo/toolhelp_handles.h"

// After our headers on purpose: <windows.h> defines MAX_PATH and
// INVALID_HANDLE_VALUE as macros.
#include "sysinfo/windows/toolhelp_functions.h"
#include "sysinfo/windows/unique_handle.h"

#include <utility>

namespace sysinfo {

struct OpenedProcess {
    UniqueHandle handle;
};

void OpenedProcessDeleter::operator()(OpenedProcess* process) const {
    delete process;
}

HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId) {
    const ToolHelpFunctions& system = ToolHelp();
    OpenedProcessPtr process(new OpenedProcess{UniqueHandle(
        system.openProcess(dwDesiredAccess, bInheritHandle, dwProcessId), system.closeHandle)});
    if (!process->handle)
        return nullptr;
    // An ended process stays open to anyone while some program still holds a
    // handle to it, but there is nothing left to end: to us it is gone. (A
    // process that ended with the code STILL_ACTIVE itself looks alive.)
    ::DWORD code = 0;
    if (system.getExitCodeProcess(process->handle.Get(), &code) && code != STILL_ACTIVE) {
        process.reset();
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return AddProcessHandle(std::move(process));
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
    BOOL ended = FALSE;
    const bool known = WithProcess(hProcess, [&](OpenedProcess& process) {
        // The system's call only starts the end (the process still unloads
        // its DLLs and closes its files); the caller reports an ended process
        // and refreshes the list, so it is told of success once the process
        // is gone, within the same bounded wait as on Linux.
        const ToolHelpFunctions& system = ToolHelp();
        if (system.terminateProcess(process.handle.Get(), uExitCode))
            ended = system.waitForSingleObject(process.handle.Get(), 2000) == WAIT_OBJECT_0;
    });
    if (!known)
        ::SetLastError(ERROR_INVALID_HANDLE);
    return ended;
}

std::uint64_t GetProcessStartTime(HANDLE hProcess) {
    std::uint64_t start = 0;
    WithProcess(hProcess,
                [&](OpenedProcess& process) { start = CreationTime(process.handle.Get()); });
    return start;
}

} // namespace sysinfo
