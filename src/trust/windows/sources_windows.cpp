// The sources of a verdict on Windows: no package manager records what it
// installed, so a file is vouched for by a signature alone, its own or its
// catalog's.

#include "trust/sources.h"

namespace trust {

std::vector<std::unique_ptr<PackageDatabase>> SystemDatabases() { return {}; }

std::unique_ptr<SignatureChecker> SystemSignatureChecker(const std::vector<std::string>& caFiles) {
    return MakeWinTrustChecker(caFiles);
}

} // namespace trust
