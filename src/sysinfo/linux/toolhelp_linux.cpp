// ToolHelp over /proc. Handles are keys into one table whose entries own what
// they hold (the snapshot's vectors, a pidfd), so CloseHandle is an erase and
// nothing leaks when the caller forgets one until exit.

#include "sysinfo/toolhelp.h"

#include "sysinfo/linux/proc_io.h"
#include "sysinfo/linux/proc_parse.h"
#include "sysinfo/linux/proc_reader.h"
#include "sysinfo/procroot.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>
#include <variant>
#include <vector>

namespace sysinfo {
namespace {

using linuxio::UniqueFd;

struct Snapshot {
    linuxproc::ProcessList processes;
    std::vector<MODULEENTRY32> modules;
    std::size_t nextProcess = 0;
    std::size_t nextModule = 0;
    std::uint64_t lastStartTime = 0;
};

struct OpenedProcess {
    UniqueFd pidfd;
    pid_t pid;
};

// glibc 2.36 has wrappers, older ones do not; the raw calls work with both.
int PidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u));
}

bool PidfdSignal(int pidfd, int sig) {
    return ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0u) == 0;
}

class HandleTable {
public:
    using Object = std::variant<Snapshot, OpenedProcess>;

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
        std::lock_guard lock(mutex_);
        return objects_.erase(reinterpret_cast<std::uintptr_t>(h)) != 0;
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

// SIGKILL is acted on at once, but tearing down a large process takes a while;
// a process still there after this long is not going to end (a PID namespace's
// init ignores the signal) or is stuck in the kernel.
constexpr std::chrono::milliseconds kEndWait{2000};

// The count of every file's users that the module snapshots of open
// ModuleUsageScopes share.
class SharedUsage {
public:
    void Open() {
        std::lock_guard lock(mutex_);
        ++scopes_;
    }
    void Close() {
        std::lock_guard lock(mutex_);
        if (--scopes_ == 0)
            count_.reset();
    }
    std::shared_ptr<const linuxproc::FileUsers> For(const std::string& root) {
        std::lock_guard lock(mutex_);
        if (scopes_ > 0 && count_ && root_ == root)
            return count_;
        auto fresh = linuxproc::FileUsers::Count(root);
        if (!fresh)
            return nullptr;
        auto count = std::make_shared<const linuxproc::FileUsers>(std::move(*fresh));
        if (scopes_ > 0) {
            count_ = count;
            root_ = root;
        }
        return count;
    }

private:
    std::mutex mutex_;
    int scopes_ = 0;
    std::shared_ptr<const linuxproc::FileUsers> count_;
    std::string root_;
};

SharedUsage& Usage() {
    static SharedUsage usage;
    return usage;
}

BOOL NextProcess(HANDLE h, PROCESSENTRY32* lppe, bool first) {
    // Callers set dwSize as on Windows, where a smaller record is refused.
    if (lppe == nullptr || lppe->dwSize < sizeof(PROCESSENTRY32))
        return 0;
    return Handles().With<Snapshot>(h, BOOL{0}, [&](Snapshot& s) -> BOOL {
        if (first)
            s.nextProcess = 0;
        if (s.nextProcess >= s.processes.rows.size())
            return 0;
        s.processes.Fill(s.nextProcess, *lppe);
        s.lastStartTime = s.processes.rows[s.nextProcess++].startTime;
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
        *lpme = s.modules[s.nextModule++];
        return 1;
    });
}

} // namespace

HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID) {
    const std::string root = ProcRoot();
    Snapshot s;
    if (dwFlags & TH32CS_SNAPPROCESS) {
        auto processes = linuxproc::ReadProcesses(root);
        if (!processes)
            return INVALID_HANDLE_VALUE;
        s.processes = std::move(*processes);
    }
    if (dwFlags & TH32CS_SNAPMODULE) {
        if (th32ProcessID > static_cast<DWORD>(INT32_MAX))
            return INVALID_HANDLE_VALUE;
        auto modules = linuxproc::ReadModules(root, static_cast<pid_t>(th32ProcessID),
                                              [&root] { return Usage().For(root); });
        if (!modules)
            return INVALID_HANDLE_VALUE;
        s.modules = std::move(*modules);
    }
    return Handles().Add(std::move(s));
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

HANDLE OpenProcess(DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/, DWORD dwProcessId) {
    // A pidfd is close-on-exec by construction, so inheritance is moot; the only
    // right we grant is the one we can check, signalling.
    if (dwProcessId == 0 || dwProcessId > static_cast<DWORD>(INT32_MAX))
        return nullptr;
    const auto pid = static_cast<pid_t>(dwProcessId);
    UniqueFd fd(PidfdOpen(pid));
    if (!fd)
        return nullptr;
    // No signal ends a kernel thread, so it is refused before any is sent. The
    // stat is found by PID; the probe below, which needs the pidfd's process
    // alive, makes sure it was that process's own.
    const std::optional<std::uint64_t> flags = linuxproc::ReadFlags(ProcRoot(), pid);
    if (!flags || (*flags & procfs::kPfKthread))
        return nullptr;
    // Signal 0 delivers nothing but runs the kernel's permission check, so a
    // process we could not end is refused here rather than at TerminateProcess.
    if (!PidfdSignal(fd.Get(), 0))
        return nullptr;
    return Handles().Add(OpenedProcess{std::move(fd), pid});
}

BOOL TerminateProcess(HANDLE hProcess, UINT /*uExitCode*/) {
    // Linux has no way to impose an exit code; the process ends by SIGKILL.
    // The signal is only a request: the answer is whether the process ended.
    // The wait uses a descriptor of its own, so it holds no lock.
    UniqueFd waitFd;
    const bool sent =
        Handles().With<OpenedProcess>(hProcess, false, [&waitFd](OpenedProcess& p) -> bool {
            if (!PidfdSignal(p.pidfd.Get(), SIGKILL))
                return false;
            waitFd.Reset(::fcntl(p.pidfd.Get(), F_DUPFD_CLOEXEC, 0));
            return true;
        });
    return sent && waitFd && linuxio::WaitReadable(waitFd.Get(), kEndWait) ? 1 : 0;
}

BOOL CloseHandle(HANDLE hObject) {
    return Handles().Remove(hObject) ? 1 : 0;
}

std::uint64_t Process32StartTime(HANDLE hSnapshot) {
    return Handles().With<Snapshot>(hSnapshot, std::uint64_t{0},
                                    [](Snapshot& s) { return s.lastStartTime; });
}

std::uint64_t GetProcessStartTime(HANDLE hProcess) {
    return Handles().With<OpenedProcess>(
        hProcess, std::uint64_t{0}, [](OpenedProcess& p) -> std::uint64_t {
            const std::uint64_t start = linuxproc::ReadStartTime(ProcRoot(), p.pid);
            // The stat file is found by PID. The pidfd's process was alive when
            // it was opened and, if it still is now, has held that PID the whole
            // time, so what we read was its own.
            return start != 0 && PidfdSignal(p.pidfd.Get(), 0) ? start : 0;
        });
}

namespace linuxproc {

std::shared_ptr<const FileUsers> SharedFileUsers(const std::string& root) {
    return Usage().For(root);
}

} // namespace linuxproc

ModuleUsageScope::ModuleUsageScope() {
    Usage().Open();
}

ModuleUsageScope::~ModuleUsageScope() {
    Usage().Close();
}

} // namespace sysinfo
