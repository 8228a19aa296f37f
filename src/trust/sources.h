#pragma once
// The sources of a verdict on this system. Linux: Debian's package database
// (its folder a setting, default /var/lib/dpkg), RPM's where the program was
// built with librpm, and Authenticode signatures checked with OpenSSL.
// Windows: the system's own signature and catalog checks.

#include "trust/verdict.h"

#include <memory>
#include <string>
#include <vector>

namespace trust {

// Where Debian's package database is read from; tests point it at fixtures.
void SetDpkgRoot(std::string folder);
const std::string& DpkgRoot();
// Where RPM's database is found: the root folder rpm --root takes (default
// "/"); tests point it at a scratch root.
void SetRpmRoot(std::string root);
const std::string& RpmRoot();

// The package databases this system has; one that is not there is left out.
std::vector<std::unique_ptr<PackageDatabase>> SystemDatabases();
// caFiles: PEM or DER certificates trusted as roots beside the system's.
std::unique_ptr<SignatureChecker> SystemSignatureChecker(const std::vector<std::string>& caFiles);

// Each source, for tests and for SystemDatabases (nothing, with the reason,
// where it cannot be opened).
#ifndef _WIN32
std::unique_ptr<PackageDatabase> OpenDpkgDatabase(const std::string& folder, std::string& error);
#ifdef DROVIK_HAVE_RPM
std::unique_ptr<PackageDatabase> OpenRpmDatabase(const std::string& root, std::string& error);
#endif
std::unique_ptr<SignatureChecker> MakeAuthenticodeChecker(const std::vector<std::string>& caFiles);
#else
std::unique_ptr<SignatureChecker> MakeWinTrustChecker(const std::vector<std::string>& caFiles);
#endif

} // namespace trust
