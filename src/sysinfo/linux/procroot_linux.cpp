#include "sysinfo/procroot.h"

#include <utility>

namespace sysinfo {
namespace {

std::string& Root() {
    static std::string root = "/proc";
    return root;
}

} // namespace

// Not synchronised: only tests change it, before they take snapshots.
void SetProcRoot(std::string root) {
    Root() = std::move(root);
}

const std::string& ProcRoot() {
    return Root();
}

} // namespace sysinfo
