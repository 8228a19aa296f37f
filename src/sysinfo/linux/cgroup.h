#pragma once
// Who a process belongs to, read from the text of /proc/PID/cgroup. Pure: it
// works on bytes already read, so the reader calls it once per process and
// the fuzzer on anything.
//
// The file has one line per hierarchy, "ID:CONTROLLERS:PATH" (cgroups(7));
// the unified hierarchy's is "0::PATH". Cgroup names may hold any byte but
// '/' and NUL, newlines too, and the kernel prints them as they are: the
// names are other people's, so nothing in them is trusted beyond the place
// they take in the path.

#include "sysinfo/model.h"

#include <optional>
#include <string_view>

namespace sysinfo::cgroup {

// The paths of the two hierarchies that tell owners, the unified one's and
// name=systemd's; nothing where the text has no such line, or shows it twice
// below its first line (a name made one of them). The kernel's " (deleted)"
// mark of a removed cgroup is left on.
std::optional<std::string_view> UnifiedPath(std::string_view text);
std::optional<std::string_view> SystemdPath(std::string_view text);

// The owner a cgroup path names, as model.h spells it.
Owner OwnerOfPath(std::string_view path);

// The owner of the process whose cgroup file this is: by its unified
// hierarchy, and by its name=systemd one where the unified one names none (a
// machine whose manager keeps its tree in the named hierarchy only).
Owner ParseOwner(std::string_view text);

} // namespace sysinfo::cgroup
