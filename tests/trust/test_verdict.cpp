// The one rule from what the sources say to a verdict, over a package
// database and a signature checker of the test's own: which source decides,
// which digest is compared, what cannot be judged, and that each file is read
// once however often it is asked about.

#include "trust/digest.h"
#include "trust/verdict.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::verinfo::ByteSource;
using platform::verinfo::MemorySource;
using trust::Trust;

// Takes the length from the string's size, not from a terminator, so zero bytes inside the text
// are copied too; PeBytes needs that.
std::vector<std::byte> Bytes(const std::string& text) {
    std::vector<std::byte> out(text.size());
    std::memcpy(out.data(), text.data(), text.size());
    return out;
}

// A PE file as far as the rule looks: MZ, and PE\0\0 where e_lfanew says.
std::vector<std::byte> PeBytes() {
    // The zero fill matters: the bytes not set below have to read as 0. The last write ends at
    // 0x44, well inside the 0x80 bytes.
    std::string text(0x80, '\0');
    text[0] = 'M';
    text[1] = 'Z';
    // e_lfanew is a 32-bit little-endian field at 0x3c. Only its low byte is set and the other
    // three stay 0, so it reads as 0x40, the first byte after the 64-byte DOS header.
    text[0x3c] = 0x40;
    // The explicit length 4 keeps the two zeros. Without it the string would end after "PE", and
    // replacing four bytes with two would shorten the text.
    text.replace(0x40, 4, std::string("PE\0\0", 4));
    return Bytes(text);
}

// Make gives null for a name it does not know, so only known algorithms may be passed. Expected
// values in the Judge tests come from here; the Hasher test at the end checks the hasher itself
// against fixed strings.
std::string Digest(const char* algorithm, const std::vector<std::byte>& bytes) {
    auto h = trust::Hasher::Make(algorithm);
    h->Update(bytes);
    return h->HexDigest();
}

// Counts its reads, and can fail them.
class CountingSource final : public ByteSource {
public:
    // inner_ is built from the member bytes_, not from the parameter, which has already been moved
    // from. This relies on bytes_ being declared before inner_, as members are initialized in that
    // order.
    CountingSource(std::vector<std::byte> bytes, int* reads, bool failReads)
        : bytes_(std::move(bytes)), inner_(bytes_), reads_(reads), fail_(failReads) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::span<std::byte> out) override {
        // Counted before the outcome is known, so a failed read counts as well.
        ++*reads_;
        return !fail_ && inner_.read(offset, out);
    }

private:
    std::vector<std::byte> bytes_;
    MemorySource inner_;
    // The counter belongs to the test, because the source itself is handed over in a unique_ptr
    // and may be gone when the count is checked. It must outlive the source.
    int* reads_;
    bool fail_;
};

// Answers by the exact path and ignores the identity, so a second spelling of a path is unowned
// here unless it has an entry of its own.
class TableDatabase final : public trust::PackageDatabase {
public:
    std::map<std::string, trust::PackageFile> owners;
    int asked = 0;
    std::optional<trust::PackageFile> Owner(const std::string& path,
                                            const sysinfo::FileId&) override {
        // Misses count too: this is the number of lookups, not of owners found.
        ++asked;
        const auto it = owners.find(path);
        return it == owners.end() ? std::nullopt : std::optional(it->second);
    }
};

class TableChecker final : public trust::SignatureChecker {
public:
    std::map<std::string, trust::SignatureCheck> answers;
    int asked = 0;
    trust::SignatureCheck Check(const std::string& path, ByteSource&) override {
        ++asked;
        // Throws std::out_of_range for a path without an entry, so a test that sets no answer also
        // fails if the checker is consulted, as in the unowned ELF case.
        return answers.at(path);
    }
};

// One row of the rule: what the sources say about a file, and the verdict expected from it.
struct Case {
    const char* name;
    std::vector<std::byte> bytes;
    // Empty when no package owns the file.
    std::optional<trust::PackageFile> owner;
    // Empty when the checker must not be asked; see TableChecker::Check.
    std::optional<trust::SignatureCheck> signature;
    // The file cannot be opened at all, as opposed to opening and then failing to read.
    bool unreadable;
    Trust trust;
    std::string vouchedBy;
    // Whether the verdict must explain itself; in the rows below this is so exactly where the
    // trust is Unknown.
    bool hasReason;
};

TEST(Judge, EachSourceDecidesAsTheRuleSays) {
    // The literal is split because a hex escape takes every hex digit that follows, and the E of
    // ELF would be read as part of it.
    const auto elf = Bytes("\x7f" "ELF a library");
    const auto pe = PeBytes();
    const std::string md5 = Digest("md5", elf), sha256 = Digest("sha256", elf);
    using R = trust::SignatureCheck::Result;
    const std::vector<Case> cases = {
        {"owned and equal", elf, trust::PackageFile{"libc6", "2.36-9", "md5", md5}, {}, false,
         Trust::Package, "libc6 2.36-9", false},
        {"owned with a sha256", elf, trust::PackageFile{"glibc", "2.39", "sha256", sha256}, {},
         false, Trust::Package, "glibc 2.39", false},
        // The digest of the wrong algorithm must not pass for the recorded one.
        {"owned, a sha256 recorded as md5", elf,
         trust::PackageFile{"glibc", "2.39", "md5", sha256}, {}, false, Trust::Modified,
         "glibc 2.39", false},
        {"owned and different", elf,
         trust::PackageFile{"libc6", "2.36-9", "md5", std::string(32, '0')}, {}, false,
         Trust::Modified, "libc6 2.36-9", false},
        {"owned without a checksum", elf, trust::PackageFile{"libc6", "2.36-9", "", ""}, {},
         false, Trust::Unknown, "", true},
        {"owned, an algorithm not known", elf, trust::PackageFile{"x", "1", "crc32", "00"}, {},
         false, Trust::Unknown, "", true},
        // A package owns it: its signature is not asked about.
        {"owned PE", pe, trust::PackageFile{"wine", "8.0", "md5", Digest("md5", pe)},
         trust::SignatureCheck{R::Invalid, "", ""}, false, Trust::Package, "wine 8.0", false},
        {"unowned ELF", elf, {}, {}, false, Trust::Unowned, "", false},
        {"PE signed", pe, {}, trust::SignatureCheck{R::Signed, "CN=Test", ""}, false,
         Trust::Signed, "CN=Test", false},
        {"PE catalog", pe, {}, trust::SignatureCheck{R::Catalog, "CN=Catalog", ""}, false,
         Trust::Catalog, "CN=Catalog", false},
        {"PE untrusted", pe, {}, trust::SignatureCheck{R::Untrusted, "CN=Self", ""}, false,
         Trust::Untrusted, "CN=Self", false},
        // A signature that does not match names no one.
        {"PE invalid", pe, {}, trust::SignatureCheck{R::Invalid, "CN=Forged", ""}, false,
         Trust::Invalid, "", false},
        {"PE without a signature", pe, {}, trust::SignatureCheck{R::None, "", ""}, false,
         Trust::Unsigned, "", false},
        {"PE the checker cannot judge", pe, {},
         trust::SignatureCheck{R::Unknown, "", "a damaged certificate table"}, false,
         Trust::Unknown, "", true},
        {"unreadable bytes", elf, trust::PackageFile{"libc6", "2.36-9", "md5", md5}, {}, true,
         Trust::Unknown, "", true},
    };
    // Every row uses the same path and identity, so each needs a judge of its own: a shared one
    // would answer later rows with the first row's verdict.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = std::make_unique<TableDatabase>();
        auto checker = std::make_unique<TableChecker>();
        if (c.owner)
            db->owners["/lib/f"] = *c.owner;
        if (c.signature)
            checker->answers["/lib/f"] = *c.signature;
        std::vector<std::unique_ptr<trust::PackageDatabase>> dbs;
        dbs.push_back(std::move(db));
        trust::Judge judge(std::move(dbs), std::move(checker));
        int reads = 0;
        const trust::Subject subject{"/lib/f", {1, 2}, [&](std::string& reason) {
                                         // A null source with the reason filled in is how an
                                         // opener reports failure; that text must reach the
                                         // verdict unchanged.
                                         if (c.unreadable) {
                                             reason = "permission denied";
                                             return std::unique_ptr<ByteSource>();
                                         }
                                         // Both returns name unique_ptr<ByteSource> explicitly,
                                         // since a lambda without a declared return type needs the
                                         // same type in each.
                                         return std::unique_ptr<ByteSource>(
                                             std::make_unique<CountingSource>(c.bytes, &reads,
                                                                              false));
                                     }};
        const trust::Verdict& v = judge.Of(subject);
        EXPECT_STREQ(trust::TrustName(v.trust), trust::TrustName(c.trust));
        EXPECT_EQ(v.vouchedBy, c.vouchedBy);
        EXPECT_EQ(!v.reason.empty(), c.hasReason) << v.reason;
        // The sha256 is expected for every readable file, even one that is unowned or whose
        // recorded checksum cannot be compared.
        EXPECT_EQ(v.sha256, c.unreadable ? "" : Digest("sha256", c.bytes));
        if (c.unreadable) {
            EXPECT_EQ(v.reason, "permission denied");
        }
    }
}

// With no checker the signature question stays open, so the answer is Unknown with a reason and
// not Unsigned, which would claim that there is no signature.
TEST(Judge, APeNoPackageOwnsIsUnknownWithoutAChecker) {
    trust::Judge judge({}, nullptr);
    const auto pe = PeBytes();
    const trust::Verdict& v = judge.Of({"/x.dll", {1, 9}, [&](std::string&) {
                                            return std::unique_ptr<ByteSource>(
                                                std::make_unique<MemorySource>(pe));
                                        }});
    EXPECT_EQ(v.trust, Trust::Unknown);
    EXPECT_FALSE(v.reason.empty());
}

TEST(Judge, AReadThatFailsHalfwayIsUnknownNotModified) {
    auto db = std::make_unique<TableDatabase>();
    // The recorded digest cannot match, so a judge that compared a digest of whatever it had read
    // would say Modified. Unknown shows that the failed read was noticed first.
    db->owners["/lib/f"] = {"libc6", "1", "md5", std::string(32, '0')};
    std::vector<std::unique_ptr<trust::PackageDatabase>> dbs;
    dbs.push_back(std::move(db));
    trust::Judge judge(std::move(dbs), nullptr);
    int reads = 0;
    // Here the source opens and its reads fail, whereas the unreadable row above gets no source.
    const trust::Verdict& v = judge.Of({"/lib/f", {1, 2}, [&](std::string&) {
                                            return std::unique_ptr<ByteSource>(
                                                std::make_unique<CountingSource>(
                                                    Bytes("abc"), &reads, true));
                                        }});
    EXPECT_EQ(v.trust, Trust::Unknown);
    EXPECT_FALSE(v.reason.empty());
}

// However many processes load a file, it is read once, in one pass for both
// digests, and the database asked once; another file is judged afresh.
TEST(Judge, EachFileIsReadOnceByIdentity) {
    // Larger than one read, so that one pass and two differ.
    std::vector<std::byte> big(600 * 1024, std::byte{7});
    auto db = std::make_unique<TableDatabase>();
    // Taken before the move below, as the judge then owns the database; use it only while the
    // judge lives.
    TableDatabase* dbSeen = db.get();
    db->owners["/usr/lib/big"] = {"big", "1", "md5", Digest("md5", big)};
    std::vector<std::unique_ptr<trust::PackageDatabase>> dbs;
    dbs.push_back(std::move(db));
    trust::Judge judge(std::move(dbs), nullptr);
    // Both counters add up over all sources opened. One pass over the file takes reads of 256, 256
    // and 88 KiB, so 3; a separate pass for each digest would make 6.
    int reads = 0, opens = 0;
    const auto open = [&](std::string&) {
        ++opens;
        return std::unique_ptr<ByteSource>(std::make_unique<CountingSource>(big, &reads, false));
    };
    // One file by two spellings of its path, as two processes may map it.
    const trust::Verdict& a = judge.Of({"/usr/lib/big", {3, 4}, open});
    // This spelling is not in the table, so a fresh lookup would give Unowned. Getting the first
    // verdict back shows that the identity {3, 4} decides, not the path.
    const trust::Verdict& b = judge.Of({"/lib/big", {3, 4}, open});
    // Comparing addresses shows it is the same stored verdict, not an equal one made again.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.trust, Trust::Package);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(dbSeen->asked, 1);
    // 600 KiB in 256 KiB reads, each read once for both digests.
    EXPECT_EQ(reads, 3);
    // The path is the first one again and only the identity differs, so a verdict remembered by
    // path would wrongly be reused here.
    const trust::Verdict& c = judge.Of({"/usr/lib/big", {3, 5}, open});
    EXPECT_NE(&a, &c);
    EXPECT_EQ(opens, 2);
}

TEST(Hasher, GivesTheStandardDigests) {
    const auto abc = Bytes("abc");
    // Written out and not computed, so that the hasher is not checked against itself. The
    // comparison also fixes the form: lower-case hex without separators.
    EXPECT_EQ(Digest("md5", abc), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Digest("sha256", abc),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // An unknown name gives null, so a caller with a name from outside must check before using the
    // hasher.
    EXPECT_EQ(trust::Hasher::Make("rot13"), nullptr);
}

// A filled vouchedBy is not enough to call a file vouched for: Modified and Untrusted verdicts
// carry a name as well, as the table of cases above shows, yet IsVouched must be false for them.
TEST(TrustWords, OnlyPackageSignedAndCatalogVouch) {
    const std::vector<std::pair<Trust, const char*>> words = {
        {Trust::Package, "package"},     {Trust::Modified, "modified"},
        {Trust::Unowned, "unowned"},     {Trust::Signed, "signed"},
        {Trust::Catalog, "catalog"},     {Trust::Untrusted, "untrusted"},
        {Trust::Invalid, "invalid"},     {Trust::Unsigned, "unsigned"},
        {Trust::Unknown, "unknown"}};
    for (const auto& [t, word] : words) {
        EXPECT_STREQ(trust::TrustName(t), word);
        EXPECT_EQ(trust::IsVouched(t),
                  t == Trust::Package || t == Trust::Signed || t == Trust::Catalog)
            << word;
    }
}

} // namespace
