// ToolHelp over the model, for both systems. A snapshot reads everything when
// it is taken; First/Next walk that fixed list. The records' text fields have
// a fixed size, and the rules for fitting names into them are here alone.

#include "sysinfo/toolhelp.h"

#include "common/text.h"
#include "sysinfo/toolhelp_handles.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace sysinfo {
namespace {

struct Snapshot {
    std::vector<Process> processes;
    std::vector<Module> modules;
    std::size_t nextProcess = 0;
    std::size_t nextModule = 0;
    std::uint64_t lastStartTime = 0; // of the record given out last
};

class HandleTable {
public:
    using Object = std::variant<Snapshot, OpenedProcessPtr>;

    HANDLE Add(Object object) {
        std::lock_guard lock(mutex_);
        // Never hand out 0 or INVALID_HANDLE_VALUE; counting up also keeps a
        // stale handle from silently reaching a newer object.
        if (next_ == 0 || next_ == ~std::uintptr_t{0})
            next_ = 1;
        const std::uintptr_t key = next_++;
        objects_.emplace(key, std::move(object));
        return reinterpret_cast<HANDLE>(key);
    }

    bool Remove(HANDLE h) {
        // The object goes after the lock is let go: closing a process handle
        // is a system call that no other handle should wait for.
        Object gone;
        {
            std::lock_guard lock(mutex_);
            const auto it = objects_.find(reinterpret_cast<std::uintptr_t>(h));
            if (it == objects_.end())
                return false;
            gone = std::move(it->second);
            objects_.erase(it);
        }
        return true;
    }

    // Runs f(T&) under the lock when h is a live handle of kind T; otherwise
    // returns fallback.
    template <class T, class R, class F> R With(HANDLE h, R fallback, F&& f) {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(reinterpret_cast<std::uintptr_t>(h));
        if (it == objects_.end())
            return fallback;
        T* object = std::get_if<T>(&it->second);
        return object != nullptr ? f(*object) : fallback;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::uintptr_t, Object> objects_;
    std::uintptr_t next_ = 1;
};

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

DWORD ClampToDword(std::uint64_t v) {
    return v > 0xffffffffu ? 0xffffffffu : static_cast<DWORD>(v);
}

// A name longer than the field is cut, at a character boundary so that the
// cut name is still UTF-8.
template <std::size_t N> void CopyName(char (&to)[N], std::string_view name) {
    const std::size_t n = common::Utf8Prefix(name, N - 1);
    std::memcpy(to, name.data(), n);
    to[n] = '\0';
}

// A cut path would name another folder, and a file, than the one meant: a
// path that does not fit is left out whole.
template <std::size_t N> bool CopyPath(char (&to)[N], std::string_view path) {
    const bool fits = path.size() < N;
    // An empty view of the path itself, not a default one: memcpy may not be
    // given a null source, even for no bytes.
    CopyName(to, fits ? path : path.substr(0, 0));
    return fits;
}

void Fill(const Process& p, PROCESSENTRY32& pe) {
    const DWORD size = pe.dwSize;
    pe = PROCESSENTRY32{};
    pe.dwSize = size;
    pe.cntUsage = p.usage;
    pe.th32ProcessID = p.pid;
    pe.th32DefaultHeapID = static_cast<ULONG_PTR>(p.defaultHeap);
    pe.cntThreads = p.threads;
    pe.th32ParentProcessID = p.ppid;
    pe.pcPriClassBase = p.priority;
    // A listed path that does not fit gives the short name, never a cut path.
    if (!CopyPath(pe.szExeFile, ListedName(p)))
        CopyName(pe.szExeFile, p.name);
}

void Fill(const Module& m, MODULEENTRY32& me) {
    const DWORD size = me.dwSize;
    me = MODULEENTRY32{};
    me.dwSize = size;
    me.th32ProcessID = m.pid;
    if (m.systemRecord) {
        me.th32ModuleID = m.systemRecord->moduleId;
        me.GlblcntUsage = m.systemRecord->globalUsage;
        me.ProccntUsage = m.systemRecord->processUsage;
    } else {
        me.th32ModuleID = static_cast<DWORD>(m.file.index);
        me.GlblcntUsage = m.users.value_or(0);
        me.ProccntUsage = m.mappings.value_or(0);
    }
    me.modBaseAddr = reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(m.base));
    me.modBaseSize = ClampToDword(m.size);
    me.hModule = me.modBaseAddr;
    // The kernel marks the file name as it marks the path.
    CopyName(me.szModule, ShownPath(m.name, m.unlinked));
    CopyPath(me.szExePath, ShownPath(m.path, m.unlinked));
}

BOOL NextProcess(HANDLE h, PROCESSENTRY32* lppe, bool first) {
    // Callers set dwSize as on Windows, where a smaller record is refused.
    if (lppe == nullptr || lppe->dwSize < sizeof(PROCESSENTRY32))
        return 0;
    return Handles().With<Snapshot>(h, BOOL{0}, [&](Snapshot& s) -> BOOL {
        if (first)
            s.nextProcess = 0;
        if (s.nextProcess >= s.processes.size())
            return 0;
        const Process& p = s.processes[s.nextProcess++];
        Fill(p, *lppe);
        s.lastStartTime = p.startTime;
        return 1;
    });
}

BOOL NextModule(HANDLE h, MODULEENTRY32* lpme, bool first) {
    if (lpme == nullptr || lpme->dwSize < sizeof(MODULEENTRY32))
        return 0;
    return Handles().With<Snapshot>(h, BOOL{0}, [&](Snapshot& s) -> BOOL {
        if (first)
            s.nextModule = 0;
        if (s.nextModule >= s.modules.size())
            return 0;
        Fill(s.modules[s.nextModule++], *lpme);
        return 1;
    });
}

} // namespace

HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID, UsageCount& users) {
    Snapshot s;
    if (dwFlags & TH32CS_SNAPPROCESS) {
        auto processes = ReadProcesses();
        if (!processes)
            return INVALID_HANDLE_VALUE;
        s.processes = std::move(*processes);
    }
    if (dwFlags & TH32CS_SNAPMODULE) {
        // The modules of a process that cannot be read, or has ended, are an
        // empty list; only a process table that cannot be read at all fails
        // the snapshot, as a process snapshot would fail.
        if (ReadModuleRecords(th32ProcessID, s.modules) != Access::Ok) {
            if (!ReadProcessesOf({}))
                return INVALID_HANDLE_VALUE;
            s.modules.clear();
        }
        // Windows keeps counts of its own in the record; elsewhere they are
        // counted.
        if (std::any_of(s.modules.begin(), s.modules.end(),
                        [](const Module& m) { return !m.systemRecord; }))
            CountUsers(s.modules, users);
    }
    return Handles().Add(std::move(s));
}

HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID) {
    UsageCount users;
    return CreateToolhelp32Snapshot(dwFlags, th32ProcessID, users);
}

BOOL Process32First(HANDLE hSnapshot, PROCESSENTRY32* lppe) {
    return NextProcess(hSnapshot, lppe, true);
}

BOOL Process32Next(HANDLE hSnapshot, PROCESSENTRY32* lppe) {
    return NextProcess(hSnapshot, lppe, false);
}

BOOL Module32First(HANDLE hSnapshot, MODULEENTRY32* lpme) {
    return NextModule(hSnapshot, lpme, true);
}

BOOL Module32Next(HANDLE hSnapshot, MODULEENTRY32* lpme) {
    return NextModule(hSnapshot, lpme, false);
}

std::uint64_t Process32StartTime(HANDLE hSnapshot) {
    return Handles().With<Snapshot>(hSnapshot, std::uint64_t{0},
                                    [](Snapshot& s) { return s.lastStartTime; });
}

BOOL CloseHandle(HANDLE hObject) {
    return Handles().Remove(hObject) ? 1 : 0;
}

HANDLE AddProcessHandle(OpenedProcessPtr process) {
    return Handles().Add(std::move(process));
}

bool WithProcess(HANDLE h, const std::function<void(OpenedProcess& process)>& use) {
    return Handles().With<OpenedProcessPtr>(h, false, [&use](OpenedProcessPtr& p) {
        use(*p);
        return true;
    });
}

} // namespace sysinfo
