#include "sysinfo/linux/cgroup.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace sysinfo::cgroup {
namespace {

constexpr std::string_view kDeleted = " (deleted)";

// The path of the line whose hierarchy matches, to the end of that line.
// A name holding a newline adds lines after its own, which may look like
// any hierarchy's. The file's first line is always the kernel's own, so a
// match there is the one (on a machine of the unified hierarchy alone that
// is the only real line); a name cut at its newline still lies in its own
// subtree. A match further down is taken only where it is the one match:
// where a hierarchy's line shows twice, one was made by a name, and nothing
// in the text tells which.
template <class Match>
std::optional<std::string_view> FindPath(std::string_view text, Match match) {
    std::optional<std::string_view> found;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t eol = text.find('\n', at);
        if (eol == std::string_view::npos)
            eol = text.size();
        const std::string_view line = text.substr(at, eol - at);
        const std::size_t c1 = line.find(':');
        const std::size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
        if (c2 != std::string_view::npos &&
            match(line.substr(0, c1), line.substr(c1 + 1, c2 - c1 - 1))) {
            if (at == 0)
                return line.substr(c2 + 1);
            if (found)
                return std::nullopt;
            found = line.substr(c2 + 1);
        }
        at = eol + 1;
    }
    return found;
}

bool IsHexId(std::string_view s) {
    if (s.size() != 64)
        return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() > suffix.size() && s.ends_with(suffix);
}

// A name systemd could have given a unit of this kind (systemd.unit(5)):
// letters, digits and the marks :-_.\@ (any number of @), shorter than
// 256 bytes. A cgroup of any other name was made by someone else below a
// unit it was delegated.
bool IsUnitName(std::string_view s, std::string_view suffix) {
    if (!EndsWith(s, suffix) || s.size() >= 256)
        return false;
    for (const char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == ':' || c == '-' || c == '_' || c == '.' || c == '\\' || c == '@'))
            return false;
    return true;
}

bool IsSlice(std::string_view s) {
    return IsUnitName(s, ".slice");
}
// The units that hold processes: services and scopes (systemd.slice(5)).
bool IsProcessUnit(std::string_view s) {
    return IsUnitName(s, ".service") || IsUnitName(s, ".scope");
}

// user@UID.service: a user's own service manager, whose units lie below it.
bool IsUserManager(std::string_view s) {
    constexpr std::string_view head = "user@", tail = ".service";
    if (!s.starts_with(head) || !EndsWith(s, tail) || s.size() == head.size() + tail.size())
        return false;
    for (const char c : s.substr(head.size(), s.size() - head.size() - tail.size()))
        if (c < '0' || c > '9')
            return false;
    return true;
}

struct Runtime {
    std::string_view prefix; // of its cgroup's name, before "-ID"
    std::string_view name;   // in the owner's container
};
// The names the runtimes give a container's cgroup, "PREFIX-ID" (a scope of
// that name under the systemd driver). Their monitors' ("libpod-conmon-ID",
// "crio-conmon-ID") have other prefixes and are no container.
constexpr std::array<Runtime, 4> kRuntimes{{
    {"docker", "docker"},
    {"libpod", "podman"},
    {"cri-containerd", "containerd"},
    {"crio", "cri-o"},
}};

std::string ContainerName(std::string_view runtime, std::string_view id) {
    std::string out(runtime);
    out += "://";
    out += id;
    return out;
}

// "PREFIX-ID" split at its last '-'; false where ID is not a container's.
bool SplitId(std::string_view name, std::string_view& prefix, std::string_view& id) {
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos)
        return false;
    prefix = name.substr(0, dash);
    id = name.substr(dash + 1);
    return IsHexId(id);
}

// The container a runtime's scope names: "docker-ID.scope" and the like.
std::string ContainerOfScope(std::string_view name) {
    if (!EndsWith(name, ".scope"))
        return {};
    std::string_view prefix, id;
    if (!SplitId(name.substr(0, name.size() - 6), prefix, id))
        return {};
    for (const Runtime& r : kRuntimes)
        if (prefix == r.prefix)
            return ContainerName(r.name, id);
    return {};
}

// The container a cgroup within a pod's is: the runtime's where its name
// says which (a scope or a cgroupfs name alike), else Kubernetes' own.
std::string ContainerInPod(std::string_view name) {
    if (EndsWith(name, ".scope"))
        name.remove_suffix(6);
    if (IsHexId(name))
        return ContainerName("kubernetes", name);
    std::string_view prefix, id;
    if (!SplitId(name, prefix, id) || prefix.ends_with("conmon"))
        return {};
    for (const Runtime& r : kRuntimes)
        if (prefix == r.prefix)
            return ContainerName(r.name, id);
    return ContainerName("kubernetes", id);
}

// Kubernetes' pod cgroups: "kubepods-burstable-pod<uid>.slice" under the
// systemd driver, "pod<uid>" below "kubepods" under cgroupfs.
bool IsPodCgroup(std::string_view name, bool inKubepods) {
    if (!inKubepods)
        return false;
    if (IsSlice(name)) {
        const std::string_view stem = name.substr(0, name.size() - 6);
        const std::size_t dash = stem.rfind('-');
        return dash != std::string_view::npos && stem.substr(dash + 1).starts_with("pod") &&
               stem.substr(dash + 1).size() > 3;
    }
    return name.starts_with("pod") && name.size() > 3;
}

std::string FindContainer(const std::vector<std::string_view>& parts) {
    bool inKubepods = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view c = parts[i];
        const bool hasNext = i + 1 < parts.size();
        if (std::string found = ContainerOfScope(c); !found.empty())
            return found;
        if (c == "docker" && hasNext && IsHexId(parts[i + 1]))
            return ContainerName("docker", parts[i + 1]);
        if (c == "libpod_parent" && hasNext && parts[i + 1].starts_with("libpod-") &&
            IsHexId(parts[i + 1].substr(7)))
            return ContainerName("podman", parts[i + 1].substr(7));
        if (IsPodCgroup(c, inKubepods)) {
            // A process in the pod's own cgroup is in none of its containers.
            return hasNext ? ContainerInPod(parts[i + 1]) : std::string();
        }
        if (c == "kubepods" || (IsSlice(c) && c.find("kubepods") != std::string_view::npos))
            inKubepods = true;
    }
    return {};
}

// systemd nests units only in slices: the first component of a path that is
// not a slice is the unit, and what lies below it is the unit's own (a
// container's cgroups, a delegated tree), never another unit of the same
// manager. Below a user's manager its own units start again.
std::string FindUnit(const std::vector<std::string_view>& parts) {
    std::size_t i = 0;
    while (i < parts.size() && IsSlice(parts[i]))
        ++i;
    if (i == parts.size() || !IsProcessUnit(parts[i]))
        return {};
    std::string unit(parts[i]);
    if (!IsUserManager(parts[i]))
        return unit;
    ++i;
    while (i < parts.size() && IsSlice(parts[i]))
        ++i;
    // The manager itself runs in its init.scope.
    if (i < parts.size() && IsProcessUnit(parts[i]) && parts[i] != "init.scope") {
        unit += '/';
        unit += parts[i];
    }
    return unit;
}

} // namespace

std::optional<std::string_view> UnifiedPath(std::string_view text) {
    return FindPath(text, [](std::string_view id, std::string_view controllers) {
        return id == "0" && controllers.empty();
    });
}

std::optional<std::string_view> SystemdPath(std::string_view text) {
    return FindPath(text, [](std::string_view id, std::string_view controllers) {
        if (id.empty() || id == "0")
            return false;
        // A v1 hierarchy may carry several controllers, comma-separated.
        std::size_t at = 0;
        while (at <= controllers.size()) {
            std::size_t comma = controllers.find(',', at);
            if (comma == std::string_view::npos)
                comma = controllers.size();
            if (controllers.substr(at, comma - at) == "name=systemd")
                return true;
            at = comma + 1;
        }
        return false;
    });
}

Owner OwnerOfPath(std::string_view path) {
    // A process of a cgroup that was removed (it is exiting) still tells
    // whose it was.
    if (path.ends_with(kDeleted))
        path.remove_suffix(kDeleted.size());
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string_view::npos)
            slash = path.size();
        if (slash > at)
            parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return Owner{FindUnit(parts), FindContainer(parts)};
}

Owner ParseOwner(std::string_view text) {
    Owner owner;
    if (const auto unified = UnifiedPath(text))
        owner = OwnerOfPath(*unified);
    if (owner == Owner{})
        if (const auto named = SystemdPath(text))
            owner = OwnerOfPath(*named);
    return owner;
}

} // namespace sysinfo::cgroup
