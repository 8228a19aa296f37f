// Who each process belongs to, from its cgroup file: one small read per
// process, relative to one handle on the /proc root.

#include "sysinfo/model.h"

#include "sysinfo/linux/cgroup.h"
#include "sysinfo/linux/proc_io.h"
#include "sysinfo/procroot.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>

namespace sysinfo {

std::map<DWORD, Owner> ReadOwners(std::span<const Process> processes) {
    std::map<DWORD, Owner> owners;
    linuxio::UniqueFd root = linuxio::OpenAt(AT_FDCWD, ProcRoot().c_str(), O_PATH | O_DIRECTORY);
    if (!root)
        return owners;
    linuxio::Buffer buf(4096);
    char name[32];
    for (const Process& p : processes) {
        if (p.pid == 0 || p.pid > static_cast<DWORD>(INT_MAX))
            continue;
        std::snprintf(name, sizeof name, "%u/cgroup", static_cast<unsigned>(p.pid));
        std::string_view text;
        // A process that ended or may not be looked into has no owner to tell.
        if (!linuxio::ReadFileAt(root.Get(), name, buf, text))
            continue;
        Owner owner = cgroup::ParseOwner(text);
        if (owner != Owner{})
            owners.emplace(p.pid, std::move(owner));
    }
    return owners;
}

} // namespace sysinfo
