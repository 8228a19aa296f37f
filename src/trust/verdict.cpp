/*
 * Turns what the package databases and the signature checker say of a file into one cached
 * Verdict. Judge::Of looks for the file in its cache, asks the databases for an owner, then reads
 * the bytes once through HashAll to feed SHA-256 and the digest the owner recorded. For an owned
 * file the recorded checksum decides; an unowned one goes to the signature checker if IsPe accepts
 * it, and is Unowned otherwise. The caches take no lock, so calls on one Judge must not overlap.
 */
#include "trust/verdict.h"

#include "platform/version/file_kind.h"
#include "trust/digest.h"

#include <algorithm>
#include <vector>

namespace trust {

const char* TrustName(Trust trust) {
    switch (trust) {
    case Trust::Package:
        return "package";
    case Trust::Modified:
        return "modified";
    case Trust::Unowned:
        return "unowned";
    case Trust::Signed:
        return "signed";
    case Trust::Catalog:
        return "catalog";
    case Trust::Untrusted:
        return "untrusted";
    case Trust::Invalid:
        return "invalid";
    case Trust::Unsigned:
        return "unsigned";
    case Trust::Unknown:
        return "unknown";
    }
    // Reached only by a value outside the enum; with no default label above, a compiler can warn
    // when a new enumerator lacks its word.
    return "unknown";
}

bool IsVouched(Trust trust) {
    return trust == Trust::Package || trust == Trust::Signed || trust == Trust::Catalog;
}

namespace {

// Large enough that a big library costs few reads, small enough that memory
// stays the same whatever the file's size.
constexpr std::size_t kChunk = 256 * 1024;

// Every digest fed from one pass over the bytes; false when a read failed
// (a file that shrank, memory that went away).
bool HashAll(platform::verinfo::ByteSource& bytes, std::span<Hasher* const> hashers) {
    std::vector<std::byte> buffer(kChunk);
    const std::uint64_t size = bytes.size();
    for (std::uint64_t offset = 0; offset < size;) {
        // The minimum is taken in 64 bits and narrowed after, so a size past 4 GiB is not cut
        // where size_t has 32. A file of 600 KiB is read as 256, 256 and 88 KiB; an empty one is
        // never read and yields the digest of no bytes.
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - offset));
        const std::span<std::byte> part(buffer.data(), n);
        if (!bytes.read(offset, part))
            return false;
        for (Hasher* h : hashers)
            h->Update(part);
        offset += n;
    }
    return true;
}

// A PE file by its headers, as the console program's KIND tells one; Wine's
// own DLLs are PE files too.
bool IsPe(platform::verinfo::ByteSource& bytes) {
    const platform::FileKind kind = platform::ReadFileKind(bytes);
    return kind == platform::FileKind::Pe || kind == platform::FileKind::WineBuiltin ||
           kind == platform::FileKind::WinePlaceholder;
}

// Fills in no sha256: the caller has to put that back. The switch has no default, so an unhandled
// result would keep the Verdict's initial Unknown, without a reason.
Verdict FromSignature(const SignatureCheck& check) {
    Verdict v;
    switch (check.result) {
    case SignatureCheck::Result::None:
        v.trust = Trust::Unsigned;
        break;
    case SignatureCheck::Result::Signed:
        v.trust = Trust::Signed;
        break;
    case SignatureCheck::Result::Catalog:
        v.trust = Trust::Catalog;
        break;
    case SignatureCheck::Result::Untrusted:
        v.trust = Trust::Untrusted;
        break;
    case SignatureCheck::Result::Invalid:
        v.trust = Trust::Invalid;
        break;
    case SignatureCheck::Result::Unknown:
        v.trust = Trust::Unknown;
        v.reason = check.reason.empty() ? "its signature cannot be checked" : check.reason;
        break;
    }
    // Only a signature that matches the bytes names someone who vouches.
    if (v.trust == Trust::Signed || v.trust == Trust::Catalog || v.trust == Trust::Untrusted)
        v.vouchedBy = check.signer;
    return v;
}

} // namespace

Judge::Judge(std::vector<std::unique_ptr<PackageDatabase>> databases,
             std::unique_ptr<SignatureChecker> signatures)
    : databases_(std::move(databases)), signatures_(std::move(signatures)) {}

const Verdict& Judge::Of(const Subject& subject) {
    Verdict* slot = nullptr;
    if (subject.file.Known()) {
        // One lookup both finds and reserves the entry. Map nodes do not move, so references
        // returned earlier stay valid as the cache grows. Two paths to the same file share the
        // verdict reached for the first, and failures are kept too: a file that could not be read
        // is not tried again.
        const auto [it, fresh] = byFile_.try_emplace({subject.file.volume, subject.file.index});
        if (!fresh)
            return it->second;
        slot = &it->second;
    } else {
        const auto [it, fresh] = byPath_.try_emplace(subject.path);
        if (!fresh)
            return it->second;
        slot = &it->second;
    }
    Verdict& v = *slot;

    std::optional<PackageFile> owner;
    // The first database that claims the file wins and later ones are not asked, so their order in
    // the vector matters.
    for (const auto& db : databases_)
        if ((owner = db->Owner(subject.path, subject.file)))
            break;

    std::string reason;
    std::unique_ptr<platform::verinfo::ByteSource> bytes =
        subject.open ? subject.open(reason) : nullptr;
    if (!bytes) {
        v.trust = Trust::Unknown;
        v.reason = reason.empty() ? "its bytes cannot be read" : reason;
        return v;
    }
    std::unique_ptr<Hasher> sha256 = Hasher::Make("sha256");
    std::unique_ptr<Hasher> recorded;
    // recorded stays null both when the package has no checksum and when no hasher knows its
    // algorithm; the branches below tell the two apart by owner->algorithm.
    if (owner && !owner->algorithm.empty())
        recorded = Hasher::Make(owner->algorithm);
    std::vector<Hasher*> hashers;
    if (sha256)
        hashers.push_back(sha256.get());
    if (recorded)
        hashers.push_back(recorded.get());
    if (!HashAll(*bytes, hashers)) {
        v.trust = Trust::Unknown;
        v.reason = "its bytes cannot be read whole";
        return v;
    }
    if (sha256)
        v.sha256 = sha256->HexDigest();

    // An owned file is settled here, so a signature is not consulted even for a PE file whose
    // checksum differs.
    if (owner) {
        v.vouchedBy = owner->package + " " + owner->version;
        if (owner->algorithm.empty()) {
            v.trust = Trust::Unknown;
            v.reason = "package " + owner->package + " recorded no checksum for it";
        } else if (!recorded) {
            v.trust = Trust::Unknown;
            v.reason = "package " + owner->package + " recorded a " + owner->algorithm +
                       " checksum, which cannot be computed here";
        } else if (recorded->HexDigest() == owner->digest) {
            v.trust = Trust::Package;
        } else {
            v.trust = Trust::Modified;
        }
        // A modified file still names its owner: whose file was changed.
        if (v.trust == Trust::Unknown)
            v.vouchedBy.clear();
        return v;
    }
    if (!IsPe(*bytes)) {
        v.trust = Trust::Unowned;
        return v;
    }
    if (!signatures_) {
        v.trust = Trust::Unknown;
        v.reason = "no package owns it, and its signature cannot be checked here";
        return v;
    }
    // The assignment below replaces the whole Verdict, which would lose the digest computed above.
    const std::string sha = v.sha256;
    v = FromSignature(signatures_->Check(subject.path, *bytes));
    v.sha256 = sha;
    return v;
}

} // namespace trust
