// The sources of a verdict on Linux.

#include "trust/sources.h"

namespace trust {

std::vector<std::unique_ptr<PackageDatabase>> SystemDatabases() {
    std::vector<std::unique_ptr<PackageDatabase>> out;
    std::string error;
    // A system without dpkg simply has no Debian database.
    if (auto dpkg = OpenDpkgDatabase(DpkgRoot(), error))
        out.push_back(std::move(dpkg));
    return out;
}

std::unique_ptr<SignatureChecker> SystemSignatureChecker(const std::vector<std::string>&) {
    // Authenticode is checked once its checker is built in; until then a PE
    // file no package owns is judged unknown, never unsigned.
    return nullptr;
}

} // namespace trust
