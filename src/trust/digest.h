#pragma once
// Digests through the system's own code (OpenSSL on Linux, BCrypt on
// Windows), never ours, fed as the bytes are read.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace trust {

class Hasher {
public:
    // algorithm: "md5", "sha1", "sha256", "sha384", "sha512" (lower case);
    // nothing for one the system does not have.
    static std::unique_ptr<Hasher> Make(std::string_view algorithm);
    virtual ~Hasher() = default;
    virtual void Update(std::span<const std::byte> bytes) = 0;
    // Lower-case hex; the hasher is spent afterwards.
    virtual std::string HexDigest() = 0;
};

} // namespace trust
