// The table of kernel32 functions the reader calls. The snapshot functions
// are looked up by name at their first use, so a kernel32 without them leaves
// the lists empty instead of keeping the program from loading.

#include "sysinfo/toolhelp.h"

// After our header on purpose: <windows.h> defines MAX_PATH,
// INVALID_HANDLE_VALUE and the TH32CS_ constants as macros. Qt's build
// defines UNICODE, which would turn PROCESSENTRY32 into the wide record; the
// checks below compare ours with the ANSI one.
#undef UNICODE
#undef _UNICODE
#include "sysinfo/windows/toolhelp_functions.h"

#include <atomic>
#include <cstddef>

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

} // namespace

void SetToolHelpFunctions(const ToolHelpFunctions* functions) {
    replaced.store(functions, std::memory_order_release);
}

const ToolHelpFunctions& ToolHelp() {
    const ToolHelpFunctions* functions = replaced.load(std::memory_order_acquire);
    return functions != nullptr ? *functions : Kernel32();
}

std::uint64_t CreationTime(::HANDLE process) {
    ::FILETIME creation{}, exit{}, kernel{}, user{};
    if (!ToolHelp().getProcessTimes(process, &creation, &exit, &kernel, &user))
        return 0;
    return static_cast<std::uint64_t>(creation.dwHighDateTime) << 32 | creation.dwLowDateTime;
}

} // namespace sysinfo
