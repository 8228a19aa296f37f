#pragma once
// Authenticode signatures of PE files checked with OpenSSL, for the Windows
// DLLs that no package owns (those a Wine program loads from its own folder,
// or any PE file given by path). The checker itself is made by
// trust::MakeAuthenticodeChecker (trust/sources.h); these are its parts that
// the tests and the fuzzer reach on their own.

#include "platform/version/byte_source.h"
#include "trust/linux/authenticode_pe.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trust::authenticode {

// The image digest Authenticode defines, over ranges (DigestRanges), with
// the digest the signature names ("sha256", or an OID in dotted form);
// lower-case hex. nullopt with reason for a digest OpenSSL does not know, or
// bytes that cannot be read. The file is read in pieces, never whole.
std::optional<std::string> ImageDigest(platform::verinfo::ByteSource& bytes,
                                       const std::vector<ByteRange>& ranges,
                                       std::string_view algorithm, std::string& reason);

} // namespace trust::authenticode
