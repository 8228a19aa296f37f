// The fake process table on Windows: ToolHelp's wide records served from the
// table through the backend's kernel32 seam. Snapshots copy the table when
// they are taken, as the system's do; a fake handle is a number of ours that
// no system handle has, and every other handle goes to the real kernel32.

#include "support/fake_proc.h"

#include "common/wide_text.h"
#include "sysinfo/toolhelp.h"
// After the ToolHelp header: <windows.h> defines some of its names as macros.
#include "sysinfo/windows/toolhelp_functions.h"

#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace testsupport {

namespace {

struct Snapshot {
    std::vector<::PROCESSENTRY32W> processes;
    std::vector<::MODULEENTRY32W> modules;
    std::size_t next = 0;
};
struct OpenedProcess {
    int pid;
    std::uint64_t start;
    std::string image; // the executable's path as the system gives it; "" for none
};
using Object = std::variant<Snapshot, OpenedProcess>;

FakeProc* active = nullptr;
std::map<::HANDLE, Object> objects;
std::uintptr_t lastHandle = 0;

// Odd values: the system's handles are multiples of four.
::HANDLE NewHandle(Object object) {
    lastHandle += 2;
    const auto handle = reinterpret_cast<::HANDLE>(0x7ff10001 + lastHandle);
    objects[handle] = std::move(object);
    return handle;
}

template <class T> T* Find(::HANDLE handle) {
    const auto it = objects.find(handle);
    return it != objects.end() ? std::get_if<T>(&it->second) : nullptr;
}

template <std::size_t N> void CopyWide(wchar_t (&to)[N], const std::string& utf8) {
    const std::wstring wide = common::WideFromUtf8(utf8);
    if (wide.size() >= N)
        throw std::length_error("a fake record's text does not fit: " + utf8);
    std::wmemcpy(to, wide.c_str(), wide.size() + 1);
}

} // namespace

// The seam's functions: friends of FakeProc through this one name.
struct FakeToolHelp {
    static ::HANDLE WINAPI CreateSnapshot(::DWORD flags, ::DWORD pid) {
        Snapshot snapshot;
        if (flags & TH32CS_SNAPPROCESS) {
            for (const auto& [id, p] : active->processes_) {
                ::PROCESSENTRY32W e{};
                e.dwSize = sizeof e;
                e.th32ProcessID = static_cast<::DWORD>(p.pid);
                e.th32ParentProcessID = static_cast<::DWORD>(p.ppid);
                e.cntThreads = static_cast<::DWORD>(p.threads);
                e.pcPriClassBase = p.priority;
                // Today's Windows names the file alone; the image path is
                // the process's to tell.
                const std::string& program = p.exe.empty() ? p.comm : p.exe;
                CopyWide(e.szExeFile, program.substr(program.find_last_of("\\/") + 1));
                snapshot.processes.push_back(e);
            }
        }
        if (flags & TH32CS_SNAPMODULE) {
            const auto it = active->processes_.find(static_cast<int>(pid));
            if (it == active->processes_.end()) {
                // The system's answer for a process that is not there.
                ::SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            for (const FakeModule& m : it->second.modules) {
                ::MODULEENTRY32W e{};
                e.dwSize = sizeof e;
                e.th32ModuleID = m.id;
                e.th32ProcessID = pid;
                e.GlblcntUsage = 1;
                e.ProccntUsage = 1;
                e.modBaseAddr = reinterpret_cast<::BYTE*>(static_cast<std::uintptr_t>(m.base));
                e.modBaseSize = m.size;
                e.hModule = reinterpret_cast<::HMODULE>(e.modBaseAddr);
                CopyWide(e.szModule, m.path.substr(m.path.find_last_of("\\/") + 1));
                CopyWide(e.szExePath, m.path);
                snapshot.modules.push_back(e);
            }
        }
        return NewHandle(std::move(snapshot));
    }

    template <class Entry>
    static ::BOOL Walk(::HANDLE handle, Entry* out, bool first,
                       std::vector<Entry> Snapshot::*records) {
        Snapshot* snapshot = Find<Snapshot>(handle);
        if (snapshot == nullptr || out == nullptr) {
            ::SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (out->dwSize < sizeof(Entry)) {
            ::SetLastError(ERROR_BAD_LENGTH);
            return FALSE;
        }
        if (first)
            snapshot->next = 0;
        const std::vector<Entry>& list = snapshot->*records;
        if (snapshot->next >= list.size()) {
            ::SetLastError(ERROR_NO_MORE_FILES);
            return FALSE;
        }
        *out = list[snapshot->next++];
        return TRUE;
    }
    static ::BOOL WINAPI Process32First(::HANDLE h, ::PROCESSENTRY32W* e) {
        return Walk(h, e, true, &Snapshot::processes);
    }
    static ::BOOL WINAPI Process32Next(::HANDLE h, ::PROCESSENTRY32W* e) {
        return Walk(h, e, false, &Snapshot::processes);
    }
    static ::BOOL WINAPI Module32First(::HANDLE h, ::MODULEENTRY32W* e) {
        return Walk(h, e, true, &Snapshot::modules);
    }
    static ::BOOL WINAPI Module32Next(::HANDLE h, ::MODULEENTRY32W* e) {
        return Walk(h, e, false, &Snapshot::modules);
    }

    static ::HANDLE WINAPI OpenProcess(::DWORD, ::BOOL, ::DWORD pid) {
        const auto it = active->processes_.find(static_cast<int>(pid));
        if (it == active->processes_.end()) {
            ::SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return NewHandle(OpenedProcess{it->second.pid, it->second.starttime, it->second.exe});
    }
    static ::BOOL WINAPI TerminateProcess(::HANDLE handle, ::UINT) {
        const OpenedProcess* process = Find<OpenedProcess>(handle);
        if (process == nullptr) {
            ::SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        active->processes_.erase(process->pid);
        return TRUE;
    }
    static ::BOOL WINAPI CloseHandle(::HANDLE handle) {
        if (objects.erase(handle) == 0)
            return ::CloseHandle(handle);
        return TRUE;
    }
    static ::BOOL WINAPI GetExitCodeProcess(::HANDLE handle, ::DWORD* code) {
        if (Find<OpenedProcess>(handle) == nullptr)
            return ::GetExitCodeProcess(handle, code);
        *code = STILL_ACTIVE; // a process of the table runs until it is removed
        return TRUE;
    }
    static ::BOOL WINAPI GetProcessTimes(::HANDLE handle, ::FILETIME* creation, ::FILETIME* exit,
                                         ::FILETIME* kernel, ::FILETIME* user) {
        const OpenedProcess* process = Find<OpenedProcess>(handle);
        if (process == nullptr)
            return ::GetProcessTimes(handle, creation, exit, kernel, user);
        *creation = {static_cast<::DWORD>(process->start),
                     static_cast<::DWORD>(process->start >> 32)};
        *exit = *kernel = *user = {};
        return TRUE;
    }
    static ::BOOL WINAPI QueryFullProcessImageName(::HANDLE handle, ::DWORD flags, ::LPWSTR name,
                                                   ::PDWORD size) {
        const OpenedProcess* process = Find<OpenedProcess>(handle);
        if (process == nullptr)
            return ::QueryFullProcessImageNameW(handle, flags, name, size);
        const std::wstring image = common::WideFromUtf8(process->image);
        if (image.empty()) {
            ::SetLastError(ERROR_ACCESS_DENIED); // as for the system's own processes
            return FALSE;
        }
        if (image.size() >= *size) {
            ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::wmemcpy(name, image.c_str(), image.size() + 1);
        *size = static_cast<::DWORD>(image.size());
        return TRUE;
    }
    static ::DWORD WINAPI WaitForSingleObject(::HANDLE handle, ::DWORD milliseconds) {
        const OpenedProcess* process = Find<OpenedProcess>(handle);
        if (process == nullptr)
            return ::WaitForSingleObject(handle, milliseconds);
        return active->processes_.count(process->pid) != 0 ? WAIT_TIMEOUT : WAIT_OBJECT_0;
    }
};

namespace {

const sysinfo::ToolHelpFunctions table = {
    FakeToolHelp::CreateSnapshot,   FakeToolHelp::Process32First, FakeToolHelp::Process32Next,
    FakeToolHelp::Module32First,    FakeToolHelp::Module32Next,   FakeToolHelp::OpenProcess,
    FakeToolHelp::TerminateProcess, FakeToolHelp::CloseHandle,    FakeToolHelp::GetExitCodeProcess,
    FakeToolHelp::GetProcessTimes,  FakeToolHelp::WaitForSingleObject,
    FakeToolHelp::QueryFullProcessImageName,
};

} // namespace

FakeProc::FakeProc() = default;

FakeProc::~FakeProc() {
    if (active == this) {
        sysinfo::SetToolHelpFunctions(nullptr);
        active = nullptr;
        objects.clear();
    }
}

void FakeProc::Use() {
    active = this;
    sysinfo::SetToolHelpFunctions(&table);
}

void FakeProc::AddProcess(const FakeProcess& p) {
    processes_[p.pid] = p;
}

void FakeProc::RemoveProcess(int pid) {
    processes_.erase(pid);
}

} // namespace testsupport
