// The process records of the model, read from /proc: one stat and one exe
// link per process.

#include "sysinfo/model.h"

#include "sysinfo/linux/file_state.h"
#include "sysinfo/linux/proc_io.h"
#include "sysinfo/linux/proc_parse.h"
#include "sysinfo/linux/proc_reader.h"
#include "sysinfo/procroot.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sysinfo {
namespace {

using linuxio::Buffer;
using linuxio::OpenAt;
using linuxio::UniqueFd;
using linuxproc::kDeletedMark;

DWORD ClampToDword(std::int64_t v) {
    return static_cast<DWORD>(std::clamp<std::int64_t>(v, 0, 0xffffffffll));
}

// Whether the kernel's mark on an exe link says the program file was
// unlinked: a file whose name really ends so is told apart by its inode.
bool MarkedUnlinked(int dir, const std::string& exe) {
    if (!exe.ends_with(kDeletedMark))
        return false;
    struct stat running {};
    struct stat named {};
    return !(::fstatat(dir, "exe", &running, 0) == 0 && ::stat(exe.c_str(), &named) == 0 &&
             named.st_ino == running.st_ino && named.st_dev == running.st_dev);
}

// Adds the record of one process to out; false when it could not be read
// whole or ended meanwhile.
bool ReadProcess(int rootFd, const char* dirName, pid_t pid, Buffer& buf, std::string& exe,
                 std::vector<Process>& out) {
    // stat and exe are read through one handle on the folder: if the PID is
    // reused meanwhile, lookups through it fail instead of reaching the new
    // process, so one record never mixes two processes.
    UniqueFd dir = OpenAt(rootFd, dirName, O_PATH | O_DIRECTORY);
    if (!dir)
        return false;
    std::string_view text;
    if (!linuxio::ReadLineFileAt(dir.Get(), "stat", buf, text))
        return false;
    const std::optional<procfs::StatFields> stat = procfs::ParseStat(text);
    if (!stat || stat->pid != pid)
        return false;

    Process p;
    const bool zombie = stat->state == 'Z';
    if (zombie || (stat->flags & procfs::kPfKthread)) {
        // No executable to look for: it went with the rest of the process.
    } else if (linuxio::ReadLinkAt(dir.Get(), "exe", exe)) {
        // comm is the start of the name the program was started by: a path
        // whose file is named otherwise is an interpreter's or a loader's.
        p.pathNamesIt = linuxproc::Basename(exe).starts_with(stat->comm);
        p.unlinked = MarkedUnlinked(dir.Get(), exe);
        p.path.assign(exe, 0, exe.size() - (p.unlinked ? kDeletedMark.size() : 0));
    } else if (linuxio::FromErrno(errno) == linuxio::Error::Gone &&
               ::faccessat(dir.Get(), "stat", F_OK, 0) != 0) {
        // A process without exe and stat ended while we read it.
        return false;
    }
    p.pid = static_cast<DWORD>(pid);
    p.ppid = ClampToDword(stat->ppid);
    p.threads = ClampToDword(stat->numThreads);
    p.priority = static_cast<LONG>(std::clamp<std::int64_t>(stat->priority, INT32_MIN, INT32_MAX));
    p.startTime = stat->startTime;
    // A zombie is named as ps names it, so that a row that stays after its
    // process was ended explains itself.
    p.name = stat->comm;
    if (zombie)
        p.name += " <defunct>";
    out.push_back(std::move(p));
    return true;
}

bool ByPid(const Process& a, const Process& b) {
    return a.pid < b.pid;
}

} // namespace

std::optional<std::vector<Process>> ReadProcesses() {
    linuxproc::DirPtr listing = linuxproc::OpenRoot(ProcRoot());
    if (!listing)
        return std::nullopt;
    const int rootFd = ::dirfd(listing.get());

    Buffer buf(4096);
    std::string exe;
    std::vector<Process> out;
    while (const dirent* e = ::readdir(listing.get())) {
        const pid_t pid = linuxproc::PidFromName(e->d_name);
        if (pid > 0)
            ReadProcess(rootFd, e->d_name, pid, buf, exe, out);
    }
    // The kernel lists /proc in PID order; other trees (fixtures, other file
    // systems) come in any order, and the list should not depend on that.
    if (!std::is_sorted(out.begin(), out.end(), ByPid))
        std::sort(out.begin(), out.end(), ByPid);
    return out;
}

std::optional<std::vector<Process>> ReadProcessesOf(std::span<const DWORD> pids) {
    UniqueFd rootFd = OpenAt(AT_FDCWD, ProcRoot().c_str(), O_PATH | O_DIRECTORY);
    if (!rootFd)
        return std::nullopt;
    std::vector<DWORD> wanted(pids.begin(), pids.end());
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    Buffer buf(4096);
    std::string exe;
    std::vector<Process> out;
    char name[32];
    for (const DWORD pid : wanted) {
        if (pid == 0 || pid > static_cast<DWORD>(INT_MAX))
            continue;
        std::snprintf(name, sizeof name, "%u", static_cast<unsigned>(pid));
        ReadProcess(rootFd.Get(), name, static_cast<pid_t>(pid), buf, exe, out);
    }
    return out;
}

} // namespace sysinfo
