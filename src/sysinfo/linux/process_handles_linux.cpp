// Opening and ending a process on Linux, through a pidfd: a handle on one
// process that no later process with its PID can be reached through.

#include "sysinfo/toolhelp_handles.h"

#include "sysinfo/linux/proc_io.h"
#include "sysinfo/linux/proc_parse.h"
#include "sysinfo/linux/proc_reader.h"
#include "sysinfo/procroot.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sysinfo {

struct OpenedProcess {
    linuxio::UniqueFd pidfd;
    pid_t pid;
};

void OpenedProcessDeleter::operator()(OpenedProcess* process) const {
    delete process;
}

namespace {

using linuxio::UniqueFd;

// glibc 2.36 has wrappers, older ones do not; the raw calls work with both.
int PidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u));
}

bool PidfdSignal(int pidfd, int sig) {
    return ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0u) == 0;
}

// SIGKILL is acted on at once, but tearing down a large process takes a while;
// a process still there after this long is not going to end (a PID namespace's
// init ignores the signal) or is stuck in the kernel.
constexpr std::chrono::milliseconds kEndWait{2000};

} // namespace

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
    return AddProcessHandle(OpenedProcessPtr(new OpenedProcess{std::move(fd), pid}));
}

BOOL TerminateProcess(HANDLE hProcess, UINT /*uExitCode*/) {
    // Linux has no way to impose an exit code; the process ends by SIGKILL.
    // The signal is only a request: the answer is whether the process ended.
    // The wait uses a descriptor of its own, so it holds no lock.
    UniqueFd waitFd;
    bool sent = false;
    WithProcess(hProcess, [&](OpenedProcess& p) {
        if (!PidfdSignal(p.pidfd.Get(), SIGKILL))
            return;
        sent = true;
        waitFd.Reset(::fcntl(p.pidfd.Get(), F_DUPFD_CLOEXEC, 0));
    });
    return sent && waitFd && linuxio::WaitReadable(waitFd.Get(), kEndWait) ? 1 : 0;
}

std::uint64_t GetProcessStartTime(HANDLE hProcess) {
    std::uint64_t start = 0;
    WithProcess(hProcess, [&start](OpenedProcess& p) {
        const std::uint64_t read = linuxproc::ReadStartTime(ProcRoot(), p.pid);
        // The stat file is found by PID. The pidfd's process was alive when
        // it was opened and, if it still is now, has held that PID the whole
        // time, so what we read was its own.
        start = read != 0 && PidfdSignal(p.pidfd.Get(), 0) ? read : 0;
    });
    return start;
}

} // namespace sysinfo
