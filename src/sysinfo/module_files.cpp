/*
 * Splits process records into a name and a program path, and on Windows walks one process snapshot
 * through that same split to build the process table.
 */
#include "sysinfo/module_files.h"

#include "common/text.h"

namespace sysinfo {

const char* FileStateName(FileState state) {
    switch (state) {
    case FileState::Deleted:
        return "deleted";
    case FileState::Replaced:
        return "replaced";
    case FileState::Current:
        break;
    }
    // Current and values outside the enum end here, so the result is never null.
    return "";
}

ProcessName ProcessNameOf(const PROCESSENTRY32& process) {
    const std::string full = process.szExeFile;
    common::PathParts parts = common::SplitPath(full);
    ProcessName out;
    out.name = std::move(parts.name);
    // A bare "a.exe" has no folder, so its path stays empty.
    if (!parts.folder.empty())
        out.path = full;
    return out;
}

#ifdef _WIN32
// The system's snapshot names each program by its path already.
std::optional<std::vector<ProcessInfo>> ReadProcessTable() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<ProcessInfo> rows;
    PROCESSENTRY32 pe{};
    // With dwSize left at 0, Process32First would return 0 and the table would come back empty,
    // not as a failure; each fill keeps the value, so setting it once is enough.
    pe.dwSize = sizeof pe;
    for (BOOL more = Process32First(snapshot, &pe); more; more = Process32Next(snapshot, &pe)) {
        ProcessName name = ProcessNameOf(pe);
        rows.push_back(ProcessInfo{pe.th32ProcessID, pe.th32ParentProcessID, pe.cntThreads,
                                   pe.pcPriClassBase, std::move(name.name), std::move(name.path)});
    }
    // The handle table owns the snapshot's records until this call erases them.
    CloseHandle(snapshot);
    return rows;
}
#endif

} // namespace sysinfo
