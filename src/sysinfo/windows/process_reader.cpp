// The processes on Windows: one wide walk of the system's process snapshot,
// with each process's whole image path and start time asked of the process
// itself. The snapshot of today's Windows names each program by its file
// alone, and keeps no start time.

#include "sysinfo/model.h"

#include "common/text.h"
#include "common/wide_text.h"

// After our headers on purpose: <windows.h> defines MAX_PATH and
// INVALID_HANDLE_VALUE as macros.
#include "sysinfo/windows/toolhelp_functions.h"
#include "sysinfo/windows/unique_handle.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace sysinfo {
namespace {

// The whole path of a process's executable as the system names it; "" when
// the process cannot be asked (the system's own). A path may be longer than
// MAX_PATH: the system then asks for more room.
std::wstring ImagePath(::HANDLE process) {
    const auto query = ToolHelp().queryFullProcessImageName;
    if (query == nullptr)
        return {};
    std::wstring path(MAX_PATH, L'\0');
    for (const ::DWORD room : {::DWORD{MAX_PATH}, ::DWORD{32768}}) {
        path.resize(room);
        ::DWORD length = room;
        if (query(process, 0, path.data(), &length)) {
            path.resize(length);
            return path;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
    }
    return {};
}

// Whether path ends in the file name, compared as the system compares file
// names: a process whose ID was reused meanwhile runs another file.
bool NamesFile(const std::wstring& path, std::wstring_view name) {
    const std::size_t cut = path.find_last_of(L"\\/");
    const std::wstring_view file =
        std::wstring_view(path).substr(cut == std::wstring::npos ? 0 : cut + 1);
    return ::CompareStringOrdinal(file.data(), static_cast<int>(file.size()), name.data(),
                                  static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

Process ProcessOf(const ::PROCESSENTRY32W& entry) {
    Process p;
    p.pid = entry.th32ProcessID;
    p.ppid = entry.th32ParentProcessID;
    p.threads = entry.cntThreads;
    p.priority = entry.pcPriClassBase;
    p.usage = entry.cntUsage;
    p.defaultHeap = entry.th32DefaultHeapID;
    const std::wstring_view listed(entry.szExeFile,
                                   ::wcsnlen(entry.szExeFile, std::size(entry.szExeFile)));
    // Older Windows gave the path here; the name is its file part either way.
    const std::size_t cut = listed.find_last_of(L"\\/");
    const std::wstring_view name = cut == std::wstring_view::npos ? listed : listed.substr(cut + 1);
    p.name = common::Utf8FromWide(name);
    std::wstring path;
    {
        const UniqueHandle process(
            ToolHelp().openProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID),
            ToolHelp().closeHandle);
        if (process) {
            p.startTime = CreationTime(process.Get());
            path = ImagePath(process.Get());
        }
    }
    if (path.empty() && cut != std::wstring_view::npos)
        path = listed;
    p.path = common::Utf8FromWide(path);
    p.pathNamesIt = !path.empty() && NamesFile(path, name);
    return p;
}

// Every process of one snapshot that wanted(pid) takes, in the snapshot's
// order; nothing when there is no snapshot.
template <class Wanted> std::optional<std::vector<Process>> Walk(Wanted wanted) {
    const ToolHelpFunctions& system = ToolHelp();
    if (system.createSnapshot == nullptr || system.process32First == nullptr ||
        system.process32Next == nullptr)
        return std::nullopt;
    const UniqueHandle snapshot(system.createSnapshot(TH32CS_SNAPPROCESS, 0), system.closeHandle);
    if (!snapshot)
        return std::nullopt;
    std::vector<Process> out;
    ::PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (::BOOL more = system.process32First(snapshot.Get(), &entry); more;
         more = system.process32Next(snapshot.Get(), &entry))
        if (wanted(entry.th32ProcessID))
            out.push_back(ProcessOf(entry));
    return out;
}

} // namespace

std::optional<std::vector<Process>> ReadProcesses() {
    return Walk([](::DWORD) { return true; });
}

std::optional<std::vector<Process>> ReadProcessesOf(std::span<const DWORD> pids) {
    return Walk(
        [pids](::DWORD pid) { return std::find(pids.begin(), pids.end(), pid) != pids.end(); });
}

} // namespace sysinfo
