// libFuzzer target for the reader of /proc/PID/cgroup. Any bytes must parse
// without reading outside them, the hierarchies' paths must be slices of one
// line of the input, and an owner must keep the shapes the model promises:
// no name crosses a line, a container is "RUNTIME://" and 64 hex digits that
// the input holds.

#include "sysinfo/linux/cgroup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void CheckSlice(std::string_view text, std::string_view part) {
    if (part.data() < text.data() || part.data() + part.size() > text.data() + text.size() ||
        part.find('\n') != std::string_view::npos)
        std::abort();
}

bool KnownRuntime(std::string_view name) {
    for (const std::string_view runtime : {"docker", "podman", "containerd", "cri-o", "kubernetes"})
        if (name == runtime)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sysinfo::cgroup;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto path = UnifiedPath(text))
        CheckSlice(text, *path);
    if (const auto path = SystemdPath(text))
        CheckSlice(text, *path);

    const sysinfo::Owner owner = ParseOwner(text);
    if (owner.unit.find('\n') != std::string::npos ||
        owner.container.find('\n') != std::string::npos)
        std::abort();
    // A unit's name is one cgroup's, or a user's manager's and one of its own.
    const std::size_t slash = owner.unit.find('/');
    if (slash != std::string::npos &&
        (!owner.unit.starts_with("user@") || owner.unit.find('/', slash + 1) != std::string::npos))
        std::abort();
    if (!owner.container.empty()) {
        const std::size_t sep = owner.container.find("://");
        if (sep == std::string::npos || !KnownRuntime(owner.container.substr(0, sep)))
            std::abort();
        const std::string_view id = std::string_view(owner.container).substr(sep + 3);
        if (id.size() != 64 || id.find_first_not_of("0123456789abcdef") != std::string_view::npos ||
            text.find(id) == std::string_view::npos)
            std::abort();
    }
    if (!owner.unit.empty() &&
        text.find(owner.unit.substr(slash == std::string::npos ? 0 : slash + 1)) ==
            std::string_view::npos)
        std::abort();
    return 0;
}
