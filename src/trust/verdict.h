#pragma once
// Who vouches for the bytes of a loaded file: a package manager that
// recorded their checksum, or a signature over them. The rule that turns what
// the sources say into one of the words below is here, once, for both
// systems; each system gives its own sources (sources.h).

#include "platform/version/byte_source.h"
#include "sysinfo/model.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace trust {

enum class Trust {
    Package,   // a package owns the file and its bytes are what it recorded
    Modified,  // a package owns the file, but its bytes differ
    Unowned,   // no package owns it, and it carries no signature
    Signed,    // a signature that matches, by a chain to a trusted root
    Catalog,   // Windows: signed through a security catalog
    Untrusted, // a signature that matches, by a chain to no trusted root
    Invalid,   // a signature that does not match the bytes
    Unsigned,  // a PE file with no signature that no package owns
    Unknown,   // it cannot be judged (the reason says why)
};
// The word the console program shows: "package", "modified", ...
const char* TrustName(Trust trust);
// Whether someone vouches for the bytes (package, signed, catalog); the
// rest is what --untrusted keeps.
bool IsVouched(Trust trust);

struct Verdict {
    Trust trust = Trust::Unknown;
    std::string vouchedBy; // "libc6 2.36-9+deb12u4", or the signer's subject name
    std::string sha256;    // of the bytes judged, lower-case hex; "" when not read
    std::string reason;    // why it is Unknown: one line, said once per file
};

// What a package manager recorded of a file it installed.
struct PackageFile {
    std::string package;   // "libc6"
    std::string version;   // "2.36-9+deb12u4"
    std::string algorithm; // the digest's, as Hasher names them ("md5", "sha256");
                           // "" when the package recorded none for the file
    std::string digest;    // lower-case hex
};

class PackageDatabase {
public:
    virtual ~PackageDatabase() = default;
    // The package that owns the file at path, matched by which file it is
    // (file), not by the path's spelling; nothing when none does.
    virtual std::optional<PackageFile> Owner(const std::string& path,
                                             const sysinfo::FileId& file) = 0;
};

// What a file's Authenticode signature says of its bytes.
struct SignatureCheck {
    enum class Result { None, Signed, Catalog, Untrusted, Invalid, Unknown };
    Result result = Result::None; // None: no signature (or not a PE file)
    std::string signer;           // the signer's subject name, where one is known
    std::string reason;           // for Unknown
};

class SignatureChecker {
public:
    virtual ~SignatureChecker() = default;
    // bytes as the file holds them; path names the same file while it is the
    // one loaded (the Windows checker verifies through it).
    virtual SignatureCheck Check(const std::string& path,
                                 platform::verinfo::ByteSource& bytes) = 0;
};

// A file to judge: which file it is, and a way to its bytes as the file
// holds them (not as an image lies in memory). open gives nothing, with the
// reason, where they cannot be read that way.
struct Subject {
    std::string path;
    sysinfo::FileId file; // the key of the per-run cache; unknown: the path is
    std::function<std::unique_ptr<platform::verinfo::ByteSource>(std::string& reason)> open;
};

// Judges files with the sources it is given, each distinct file once per run
// however many processes load it: its bytes are read once, in one pass for
// every digest the verdict needs, and the databases are read once.
class Judge {
public:
    Judge(std::vector<std::unique_ptr<PackageDatabase>> databases,
          std::unique_ptr<SignatureChecker> signatures);
    const Verdict& Of(const Subject& subject);

private:
    std::vector<std::unique_ptr<PackageDatabase>> databases_;
    std::unique_ptr<SignatureChecker> signatures_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, Verdict> byFile_;
    std::map<std::string, Verdict> byPath_;
};

} // namespace trust
