// The sources of a verdict on Linux.

#include "trust/sources.h"

namespace trust {

std::vector<std::unique_ptr<PackageDatabase>> SystemDatabases() {
    std::vector<std::unique_ptr<PackageDatabase>> out;
    std::string error;
    // A system without dpkg simply has no Debian database.
    if (auto dpkg = OpenDpkgDatabase(DpkgRoot(), error))
        out.push_back(std::move(dpkg));
#ifdef DROVIK_HAVE_RPM
    // Some Debian systems have an RPM database too (alien, rpm itself); a
    // file either lists is owned.
    if (auto rpm = OpenRpmDatabase(RpmRoot(), error))
        out.push_back(std::move(rpm));
#endif
    return out;
}

std::unique_ptr<SignatureChecker> SystemSignatureChecker(const std::vector<std::string>& caFiles) {
    return MakeAuthenticodeChecker(caFiles);
}

} // namespace trust
