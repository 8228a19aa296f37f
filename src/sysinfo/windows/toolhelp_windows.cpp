// ToolHelp on the real kernel32. The snapshot functions are looked up by name
// at their first use, so a kernel32 without them leaves both lists empty
// instead of keeping the program from loading. The wide (UTF-16) walk is
// asked, so names outside the ANSI code page come through; our records keep
// the ANSI layout and hold those names in UTF-8.

#include "sysinfo/toolhelp.h"

#include "common/text.h"
#include "common/wide_text.h"

// After our header on purpose: <windows.h> defines MAX_PATH, INVALID_HANDLE_VALUE
// and the TH32CS_ constants as macros, which would rewrite its declarations.
// Qt's build defines UNICODE, which would turn PROCESSENTRY32 into the wide
// record; the checks below compare ours with the ANSI one.
#undef UNICODE
#undef _UNICODE
#include "common/windows_api.h"
#include "sysinfo/windows/toolhelp_functions.h"
#include "sysinfo/windows/exclusive_lock.h"
#include "sysinfo/windows/unique_handle.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sysinfo {

// Our records are the system's ANSI ones up to their text fields, which are
// wider: the system's hold MAX_PATH bytes of the ANSI code page, ours any
// path the system allows in UTF-8.
static_assert(offsetof(PROCESSENTRY32, th32DefaultHeapID) ==
              offsetof(::PROCESSENTRY32, th32DefaultHeapID));
static_assert(offsetof(PROCESSENTRY32, pcPriClassBase) ==
              offsetof(::PROCESSENTRY32, pcPriClassBase));
static_assert(offsetof(PROCESSENTRY32, szExeFile) == offsetof(::PROCESSENTRY32, szExeFile));
static_assert(offsetof(MODULEENTRY32, modBaseSize) == offsetof(::MODULEENTRY32, modBaseSize));
static_assert(offsetof(MODULEENTRY32, hModule) == offsetof(::MODULEENTRY32, hModule));
static_assert(offsetof(MODULEENTRY32, szModule) == offsetof(::MODULEENTRY32, szModule));
static_assert(sizeof(PROCESSENTRY32{}.szExeFile) == 3 * (MAX_PATH - 1) + 1);
static_assert(sizeof(MODULEENTRY32{}.szModule) == 3 * MAX_MODULE_NAME32 + 1);
static_assert(sizeof(MODULEENTRY32{}.szExePath) == 3 * (MAX_PATH - 1) + 1);
static_assert(offsetof(MODULEENTRY32, szExePath) ==
              offsetof(MODULEENTRY32, szModule) + sizeof(MODULEENTRY32{}.szModule));
#ifndef _WIN64
// The sizes the program's callers write into dwSize on 32-bit Windows: the
// system's headers (36 and 32 bytes) and the text fields, padded to 4.
static_assert(sizeof(PROCESSENTRY32) == 816);
static_assert(sizeof(MODULEENTRY32) == 1576);
#endif

namespace {

using CreateSnapshotFn = decltype(ToolHelpFunctions::createSnapshot);
using ProcessWalkFn = decltype(ToolHelpFunctions::process32First);
using ModuleWalkFn = decltype(ToolHelpFunctions::module32First);

const ToolHelpFunctions& Kernel32() {
    static const ToolHelpFunctions functions = [] {
        ToolHelpFunctions f;
        f.openProcess = ::OpenProcess;
        f.terminateProcess = ::TerminateProcess;
        f.closeHandle = ::CloseHandle;
        f.getExitCodeProcess = ::GetExitCodeProcess;
        f.getProcessTimes = ::GetProcessTimes;
        f.waitForSingleObject = ::WaitForSingleObject;
        f.queryFullProcessImageName = ::QueryFullProcessImageNameW;
        const ::HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
        if (kernel32 == nullptr)
            return f;
        f.createSnapshot =
            common::ProcAddress<CreateSnapshotFn>(kernel32, "CreateToolhelp32Snapshot");
        // Without snapshots the walking functions have nothing to walk.
        if (f.createSnapshot == nullptr)
            return f;
        f.process32First = common::ProcAddress<ProcessWalkFn>(kernel32, "Process32FirstW");
        f.process32Next = common::ProcAddress<ProcessWalkFn>(kernel32, "Process32NextW");
        f.module32First = common::ProcAddress<ModuleWalkFn>(kernel32, "Module32FirstW");
        f.module32Next = common::ProcAddress<ModuleWalkFn>(kernel32, "Module32NextW");
        return f;
    }();
    return functions;
}

std::atomic<const ToolHelpFunctions*> replaced{nullptr};

const ToolHelpFunctions& ToolHelp() {
    const ToolHelpFunctions* functions = replaced.load(std::memory_order_acquire);
    return functions != nullptr ? *functions : Kernel32();
}

// The start time of the process whose record the last successful
// Process32First/Next on each open snapshot gave out, read when the record
// was: a snapshot does not keep one of its own, and a time read later could
// be another process's under a reused ID.
class LastProcesses {
public:
    void Set(HANDLE snapshot, std::uint64_t startTime) {
        ExclusiveLock guard(lock_);
        startTimes_[snapshot] = startTime;
    }
    std::optional<std::uint64_t> Get(HANDLE snapshot) {
        ExclusiveLock guard(lock_);
        const auto it = startTimes_.find(snapshot);
        return it != startTimes_.end() ? std::optional<std::uint64_t>(it->second) : std::nullopt;
    }
    void Forget(HANDLE handle) {
        ExclusiveLock guard(lock_);
        startTimes_.erase(handle);
    }

private:
    ::SRWLOCK lock_ = SRWLOCK_INIT;
    std::map<HANDLE, std::uint64_t> startTimes_;
};

LastProcesses& Processes() {
    static LastProcesses last;
    return last;
}

template <std::size_t N> std::string Utf8Of(const wchar_t (&text)[N]) {
    return common::Utf8FromWide(std::wstring_view(text, ::wcsnlen(text, N)));
}

// A name longer than the record holds is cut, at a character boundary so the
// cut name is still UTF-8.
template <std::size_t N> void CopyName(char (&to)[N], std::string_view utf8) {
    const std::size_t n = common::Utf8Prefix(utf8, N - 1);
    std::memcpy(to, utf8.data(), n);
    to[n] = '\0';
}

// A cut path would name another folder: one that does not fit is left out,
// and the module's name alone says which file it is.
template <std::size_t N> void CopyPath(char (&to)[N], std::string_view utf8) {
    CopyName(to, utf8.size() < N ? utf8 : std::string_view());
}

std::uint64_t CreationTime(::HANDLE process) {
    ::FILETIME creation{}, exit{}, kernel{}, user{};
    if (!ToolHelp().getProcessTimes(process, &creation, &exit, &kernel, &user))
        return 0;
    return static_cast<std::uint64_t>(creation.dwHighDateTime) << 32 | creation.dwLowDateTime;
}

// The full path of a process's executable as the system names it, "" when
// the process cannot be asked (the system's own) or the path is longer than
// MAX_PATH - 1 characters, which the record may not hold.
std::string ImagePath(::HANDLE process) {
    const auto query = ToolHelp().queryFullProcessImageName;
    wchar_t path[MAX_PATH];
    ::DWORD length = static_cast<::DWORD>(std::size(path));
    if (query == nullptr || !query(process, 0, path, &length))
        return {};
    return common::Utf8FromWide(std::wstring_view(path, length));
}

// Whether `path` ends in the file `name`, compared as the system compares
// file names (a process whose ID was reused meanwhile runs another file).
bool NamesFile(std::string_view path, const wchar_t* name) {
    const std::wstring file = common::WideFromUtf8(common::SplitPath(path).name);
    return ::CompareStringOrdinal(file.c_str(), -1, name, -1, TRUE) == CSTR_EQUAL;
}

// The caller's dwSize speaks for our record; as the system does, a smaller
// one is refused.
BOOL WalkProcesses(ProcessWalkFn walk, HANDLE snapshot, PROCESSENTRY32* lppe) {
    if (walk == nullptr || lppe == nullptr)
        return 0;
    if (lppe->dwSize < sizeof(PROCESSENTRY32)) {
        ::SetLastError(ERROR_BAD_LENGTH);
        return 0;
    }
    ::PROCESSENTRY32W native{};
    native.dwSize = sizeof native;
    if (!walk(snapshot, &native))
        return 0;
    lppe->cntUsage = native.cntUsage;
    lppe->th32ProcessID = native.th32ProcessID;
    lppe->th32DefaultHeapID = native.th32DefaultHeapID;
    lppe->th32ModuleID = native.th32ModuleID;
    lppe->cntThreads = native.cntThreads;
    lppe->th32ParentProcessID = native.th32ParentProcessID;
    lppe->pcPriClassBase = native.pcPriClassBase;
    lppe->dwFlags = native.dwFlags;
    const std::string name = Utf8Of(native.szExeFile);
    std::uint64_t startTime = 0;
    std::string path;
    {
        const UniqueHandle process(
            ToolHelp().openProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, native.th32ProcessID),
            ToolHelp().closeHandle);
        if (process) {
            startTime = CreationTime(process.Get());
            // The snapshot of this Windows names the file alone, which leaves
            // the list's Path column empty; the system knows the folder too.
            if (common::SplitPath(name).folder.empty())
                path = ImagePath(process.Get());
        }
    }
    // The path only where it names the same file and fits the record whole;
    // otherwise the name, as a process that cannot be asked keeps.
    const bool usePath = !path.empty() && path.size() < sizeof lppe->szExeFile &&
                         NamesFile(path, native.szExeFile);
    CopyName(lppe->szExeFile, usePath ? std::string_view(path) : std::string_view(name));
    Processes().Set(snapshot, startTime);
    return 1;
}

BOOL WalkModules(ModuleWalkFn walk, HANDLE snapshot, MODULEENTRY32* lpme) {
    if (walk == nullptr || lpme == nullptr)
        return 0;
    if (lpme->dwSize < sizeof(MODULEENTRY32)) {
        ::SetLastError(ERROR_BAD_LENGTH);
        return 0;
    }
    ::MODULEENTRY32W native{};
    native.dwSize = sizeof native;
    if (!walk(snapshot, &native))
        return 0;
    lpme->th32ModuleID = native.th32ModuleID;
    lpme->th32ProcessID = native.th32ProcessID;
    lpme->GlblcntUsage = native.GlblcntUsage;
    lpme->ProccntUsage = native.ProccntUsage;
    lpme->modBaseAddr = native.modBaseAddr;
    lpme->modBaseSize = native.modBaseSize;
    lpme->hModule = native.hModule;
    CopyName(lpme->szModule, Utf8Of(native.szModule));
    CopyPath(lpme->szExePath, Utf8Of(native.szExePath));
    return 1;
}

} // namespace

void SetToolHelpFunctions(const ToolHelpFunctions* functions) {
    replaced.store(functions, std::memory_order_release);
}

HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID) {
    const CreateSnapshotFn create = ToolHelp().createSnapshot;
    return create != nullptr ? create(dwFlags, th32ProcessID) : INVALID_HANDLE_VALUE;
}

BOOL Process32First(HANDLE hSnapshot, PROCESSENTRY32* lppe) {
    return WalkProcesses(ToolHelp().process32First, hSnapshot, lppe);
}

BOOL Process32Next(HANDLE hSnapshot, PROCESSENTRY32* lppe) {
    return WalkProcesses(ToolHelp().process32Next, hSnapshot, lppe);
}

BOOL Module32First(HANDLE hSnapshot, MODULEENTRY32* lpme) {
    return WalkModules(ToolHelp().module32First, hSnapshot, lpme);
}

BOOL Module32Next(HANDLE hSnapshot, MODULEENTRY32* lpme) {
    return WalkModules(ToolHelp().module32Next, hSnapshot, lpme);
}

HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId) {
    const HANDLE process = ToolHelp().openProcess(dwDesiredAccess, bInheritHandle, dwProcessId);
    // An ended process stays open to anyone while some program still holds a
    // handle to it, but there is nothing left to end: to us it is gone. (A
    // process that ended with the code STILL_ACTIVE itself looks alive.)
    ::DWORD code = 0;
    if (process != nullptr && ToolHelp().getExitCodeProcess(process, &code) &&
        code != STILL_ACTIVE) {
        ToolHelp().closeHandle(process);
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return process;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
    // The system's call only starts the end (the process still unloads its
    // DLLs and closes its files); the caller reports an ended process and
    // refreshes the list, so it is told of success once the process is gone,
    // within the same bounded wait as on Linux.
    if (!ToolHelp().terminateProcess(hProcess, uExitCode))
        return FALSE;
    return ToolHelp().waitForSingleObject(hProcess, 2000) == WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE hObject) {
    // Forgotten before it is closed: once closed, the same value can come back
    // at once as another thread's new snapshot.
    Processes().Forget(hObject);
    return ToolHelp().closeHandle(hObject);
}

std::uint64_t Process32StartTime(HANDLE hSnapshot) {
    return Processes().Get(hSnapshot).value_or(0);
}

std::uint64_t GetProcessStartTime(HANDLE hProcess) {
    return CreationTime(hProcess);
}

} // namespace sysinfo
