/*
 * Keeps the dpkg folder and the RPM root as function-local statics, built at first use and changed
 * without a lock; SystemDatabases reads them when it opens its databases.
 */
#include "trust/sources.h"

namespace trust {
namespace {

std::string& DpkgRootSetting() {
    static std::string root = "/var/lib/dpkg";
    return root;
}
std::string& RpmRootSetting() {
    static std::string root = "/";
    return root;
}

} // namespace

void SetDpkgRoot(std::string folder) {
    DpkgRootSetting() = std::move(folder);
}
const std::string& DpkgRoot() {
    return DpkgRootSetting();
}
void SetRpmRoot(std::string root) {
    RpmRootSetting() = std::move(root);
}
const std::string& RpmRoot() {
    return RpmRootSetting();
}

} // namespace trust
