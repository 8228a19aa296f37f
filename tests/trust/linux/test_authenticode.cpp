// Authenticode signatures checked with OpenSSL: PE files built here, signed
// with osslsigncode by a root and leaf made here with the openssl command,
// then damaged in the ways that matter; osslsigncode verify reads the same
// files on its own.

#include "platform/version/byte_source.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"
#include "trust/linux/authenticode_pe.h"
#include "trust/sources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using Result = trust::SignatureCheck::Result;
using testsupport::Bytes;

// The status is the command's exit code, or -1 where it could not be run or did not exit by
// itself, so 0 always means a finished, successful run. The output holds stdout and stderr
// together.
struct Ran {
    int status = -1;
    std::string output;
};

// The command goes through the shell with its output sent to run.log in the folder, and the log is
// then read back. Each run overwrites that log, so calls sharing a folder must not overlap. The
// folder's path stands in single quotes and must contain none itself.
Ran RunCommand(const std::string& command, const std::filesystem::path& folder) {
    const auto log = folder / "run.log";
    Ran ran;
    const int raw = std::system((command + " >'" + log.string() + "' 2>&1").c_str());
    // std::system returns a wait status and not the exit code: an exit with 1 comes back as 256 on
    // Linux, which WEXITSTATUS turns into 1 again. A death by signal has no exit code and becomes
    // -1.
    ran.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(log);
    ran.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return ran;
}

// A file that cannot be opened reads as empty, which the callers of Sign take as a failed signing.
Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Bytes bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

// Reads a little-endian number, the byte order of PE fields: the bytes 00 10 00 00 give 0x1000. An
// offset past the end throws through at() and so fails the test instead of reading stray memory.
std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
    return std::to_integer<std::uint32_t>(bytes.at(at)) |
           std::to_integer<std::uint32_t>(bytes.at(at + 1)) << 8 |
           std::to_integer<std::uint32_t>(bytes.at(at + 2)) << 16 |
           std::to_integer<std::uint32_t>(bytes.at(at + 3)) << 24;
}

// The root, a code-signing leaf and a TLS-only leaf, made once: key
// generation is the slow part.
class Keys {
public:
    // The keys are made on the first call and shared by the tests of this process. Callers check
    // ok before they use any of the files, since the constructor reports failure only there.
    static Keys& Get() {
        static Keys keys;
        return keys;
    }
    std::filesystem::path folder() const { return dir_.Path(); }
    std::string root() const { return (dir_.Path() / "root.pem").string(); }
    std::string rootDer() const { return (dir_.Path() / "root.der").string(); }
    // Empty when every step succeeded, otherwise the failing command with its output. It is the
    // error text, not a flag, so tests compare it with "" to show the cause.
    std::string ok;

private:
    Keys() {
        const std::string openssl = DROVIK_OPENSSL;
        // Gives a file in the key folder as a quoted shell argument.
        const auto at = [&](const char* name) { return "'" + (dir_.Path() / name).string() + "'"; };
        {
            // The stream is a temporary, closed at the end of the statement, so the file is
            // complete before openssl reads it. The two leaves' extensions differ only in
            // extendedKeyUsage, which is what the TLS leaf case depends on.
            std::ofstream(dir_.Path() / "code.cnf") << "basicConstraints=CA:FALSE\n"
                                                       "keyUsage=critical,digitalSignature\n"
                                                       "extendedKeyUsage=codeSigning\n";
            std::ofstream(dir_.Path() / "tls.cnf") << "basicConstraints=CA:FALSE\n"
                                                      "keyUsage=critical,digitalSignature\n"
                                                      "extendedKeyUsage=serverAuth\n";
        }
        // The root comes first because both leaves are signed with its key. The DER file is the
        // same certificate in the other encoding, not a second root.
        std::vector<std::string> steps = {
            openssl + " req -x509 -newkey rsa:2048 -nodes -days 30 -keyout " + at("root.key") +
                " -out " + at("root.pem") + " -subj '/CN=Drovik Test Root'" +
                " -addext basicConstraints=critical,CA:TRUE" +
                " -addext keyUsage=critical,keyCertSign,cRLSign",
            openssl + " x509 -in " + at("root.pem") + " -outform DER -out " + at("root.der"),
        };
        for (const char* leaf : {"code", "tls"}) {
            const std::string name = leaf;
            steps.push_back(openssl + " req -newkey rsa:2048 -nodes -keyout " +
                            at((name + ".key").c_str()) + " -out " + at((name + ".csr").c_str()) +
                            " -subj '/O=Drovik Tests/CN=Drovik Test " +
                            (name == "code" ? "Signer" : "Server") + "'");
            // The root signs the request made in the step before. The extensions come from the
            // .cnf file given here, as the request carries none of them, and each leaf gets its
            // own serial number under the one issuer.
            steps.push_back(openssl + " x509 -req -days 30 -in " + at((name + ".csr").c_str()) +
                            " -CA " + at("root.pem") + " -CAkey " + at("root.key") +
                            " -set_serial 0x" + (name == "code" ? "1001" : "1002") + " -extfile " +
                            at((name + ".cnf").c_str()) + " -out " + at((name + ".pem").c_str()));
        }
        // Later steps read files written by earlier ones, so the first failure ends the run and is
        // the one reported.
        for (const auto& step : steps)
            if (const Ran ran = RunCommand(step, dir_.Path()); ran.status != 0) {
                ok = step + ": " + ran.output;
                return;
            }
    }
    testsupport::TempDir dir_{"drovik-authenticode-keys"};
};

// The defaults describe a PE32 file signed with SHA-256 by the code-signing leaf. The leaf is the
// base name of the .pem and .key files in the key folder.
struct Signing {
    bool pe32plus = false;
    const char* hash = "sha256";
    const char* leaf = "code";
};

// A PE file built by the test and signed as asked; empty where signing
// failed (the test then fails on it).
Bytes Sign(const Signing& how, const std::filesystem::path& folder, std::string& error) {
    // The fill covers 0x400 to 0x9FF, the 0x600 bytes of section data. The byte at 0x500, which
    // one case flips, has i = 256: 256 * 7 + 3 is 0x703, cut to 0x03.
    testsupport::PeSpec spec;
    spec.pe32plus = how.pe32plus;
    spec.textSize = 0x600;
    testsupport::PeFile file = testsupport::BuildPe(spec);
    // Code that is not all zeros, so that a changed byte is a change.
    for (std::size_t i = 0; i < 0x600; ++i)
        file.bytes.at(0x400 + i) = static_cast<std::byte>(i * 7 + 3);
    const auto in = folder / "unsigned.dll";
    const auto out = folder / "signed.dll";
    // Removes the output of an earlier call in the same folder, so that what is read back can only
    // come from this signing.
    std::filesystem::remove(out);
    testsupport::WriteFile(in.string(), file.bytes);
    const auto keys = Keys::Get().folder();
    const std::string leaf = how.leaf;
    const Ran ran = RunCommand(
        std::string(DROVIK_OSSLSIGNCODE) + " sign -certs '" + (keys / (leaf + ".pem")).string() +
            "' -key '" + (keys / (leaf + ".key")).string() + "' -h " + how.hash +
            " -n 'Drovik test' -in '" + in.string() + "' -out '" + out.string() + "'",
        folder);
    if (ran.status != 0) {
        error = ran.output;
        return {};
    }
    return ReadAll(out);
}

// The file offsets of what the cases damage, read from the built file.
std::size_t OptionalHeader(const Bytes& pe) {
    // The field at 0x3C holds the offset of the PE signature; 4 bytes of signature and 20 of COFF
    // header follow before the optional header. With 0x80 in the field the result is 0x98.
    return Get32(pe, 0x3C) + 24;
}
std::size_t SecurityEntry(const Bytes& pe, bool plus) {
    // The data directories start 96 bytes into a PE32 optional header and 112 into a PE32+ one.
    // Entries take 8 bytes and the certificate table is number 4. For an optional header at 0x98
    // in PE32+ that is 0x98 + 112 + 32 = 0x128. The entry holds the table's file offset, then its
    // size.
    return OptionalHeader(pe) + (plus ? 112 : 96) + 8 * 4;
}

trust::SignatureCheck CheckFile(const std::string& path, const std::vector<std::string>& cas) {
    auto source = platform::verinfo::FileSource::open(path.c_str());
    // The "test:" prefix tells a file this helper could not open from an Unknown that the checker
    // itself gave.
    if (!source)
        return {Result::Unknown, "", "test: cannot open " + path};
    return trust::MakeAuthenticodeChecker(cas)->Check(path, *source);
}

struct Case {
    const char* name;
    Signing signing;
    // Where this is false the built file is used unsigned, and of the signing only pe32plus still
    // counts. The damage, if any, is applied last, to the finished bytes.
    bool sign = true;
    std::function<void(Bytes&, bool plus)> damage = {};
    bool withRoot = true;
    Result expected = Result::Signed;
    const char* signer = "Drovik Test Signer";
    // What osslsigncode verify -CAfile root says: exit 0 (true) or not.
    std::optional<bool> osslsigncodeVerifies = std::nullopt;
};

// The list is a function-local static, so it exists whenever the suite's instantiation below asks
// for it during static initialisation.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"signed_by_the_given_root",
         {},
         true,
         {},
         true,
         Result::Signed,
         "Drovik Test Signer",
         true},
        {"sha1_pe32plus_by_the_given_root",
         {true, "sha1"},
         true,
         {},
         true,
         Result::Signed,
         "Drovik Test Signer",
         true},
        {"sha512_by_the_given_root",
         {false, "sha512"},
         true,
         {},
         true,
         Result::Signed,
         "Drovik Test Signer",
         true},
        {"no_root_given", {}, true, {}, false, Result::Untrusted, "Drovik Test Signer"},
        // The chain is whole, but the leaf may only serve TLS.
        {"leaf_not_for_code_signing",
         {false, "sha256", "tls"},
         true,
         {},
         true,
         Result::Untrusted,
         "Drovik Test Server"},
        // The checksum is outside the digest: a changed one must not matter.
        {"checksum_changed",
         {},
         true,
         [](Bytes& pe, bool) { testsupport::Put32(pe, OptionalHeader(pe) + 64, 0x12345678); },
         true,
         Result::Signed,
         "Drovik Test Signer",
         true},
        {"byte_of_a_section_changed",
         {},
         true,
         [](Bytes& pe, bool) { pe.at(0x500) ^= std::byte{1}; },
         true,
         Result::Invalid,
         "",
         false},
        {"byte_of_the_headers_changed",
         {true},
         true,
         [](Bytes& pe, bool) { pe.at(0x50) ^= std::byte{0x20}; },
         true,
         Result::Invalid,
         "",
         false},
        {"bytes_appended_after_the_table",
         {},
         true,
         [](Bytes& pe, bool) { pe.insert(pe.end(), 16, std::byte{0x41}); },
         true,
         Result::Invalid,
         ""},
        {"unsigned", {}, false, {}, true, Result::None, ""},
        {"not_a_pe_file",
         {},
         false,
         [](Bytes& pe, bool) { pe.assign(300, std::byte{'#'}); },
         true,
         Result::None,
         ""},
        {"table_claims_past_the_end",
         {},
         true,
         [](Bytes& pe, bool plus) {
             // The second half of the entry is the table's size. The table ends the file, so
             // 0x1000 more reaches past the end.
             const auto at = SecurityEntry(pe, plus) + 4;
             testsupport::Put32(pe, at, Get32(pe, at) + 0x1000);
         },
         true,
         Result::Unknown,
         ""},
        {"entry_claims_more_than_the_table",
         {},
         true,
         [](Bytes& pe, bool plus) {
             // A table entry begins with its own length in 4 bytes; only that is changed, and the
             // directory still gives the true table size.
             const auto table = Get32(pe, SecurityEntry(pe, plus));
             testsupport::Put32(pe, table, 0x7FFFFFF0);
         },
         true,
         Result::Unknown,
         ""},
        {"entry_of_another_type",
         {},
         true,
         [](Bytes& pe, bool plus) {
             // The type follows 4 bytes of length and 2 of revision, hence offset 6.
             const auto table = Get32(pe, SecurityEntry(pe, plus));
             testsupport::Put16(pe, table + 6, 0x0001); // X.509, not signed data
         },
         true,
         Result::Unknown,
         ""},
        {"signed_data_garbled",
         {},
         true,
         [](Bytes& pe, bool plus) {
             // The entry's header takes 8 bytes, so this overwrites the first 32 bytes of the
             // signed data and leaves the header intact.
             const auto table = Get32(pe, SecurityEntry(pe, plus));
             for (std::size_t i = 8; i < 40; ++i)
                 pe.at(table + i) = std::byte{0xA5};
         },
         true,
         Result::Unknown,
         ""},
    };
    return cases;
}

class AuthenticodeCases : public ::testing::TestWithParam<Case> {};

TEST_P(AuthenticodeCases, VerdictAndOsslsigncodeAgree) {
    // Checked first, as a failed key setup would otherwise show up as a confusing signing or
    // verdict failure in every case.
    ASSERT_EQ(Keys::Get().ok, "");
    const Case& c = GetParam();
    testsupport::TempDir dir("drovik-authenticode");
    std::string error;
    Bytes pe;
    if (c.sign) {
        pe = Sign(c.signing, dir.Path(), error);
        ASSERT_FALSE(pe.empty()) << error;
    } else {
        testsupport::PeSpec spec;
        spec.pe32plus = c.signing.pe32plus;
        pe = testsupport::BuildPe(spec).bytes;
    }
    if (c.damage)
        c.damage(pe, c.signing.pe32plus);
    const auto path = (dir.Path() / "judged.dll").string();
    testsupport::WriteFile(path, pe);

    // With no root the list is empty, so the checker has nothing to build trust on.
    const std::vector<std::string> cas =
        c.withRoot ? std::vector<std::string>{Keys::Get().root()} : std::vector<std::string>{};
    const trust::SignatureCheck check = CheckFile(path, cas);
    // Compared as integers so that a failure prints readable numbers beside the reason.
    EXPECT_EQ(static_cast<int>(check.result), static_cast<int>(c.expected)) << check.reason;
    EXPECT_EQ(check.signer, c.signer);
    if (check.result == Result::Unknown) {
        EXPECT_NE(check.reason, "");
    }

    // Tests whether an expectation was given at all, not its value: a case expecting false still
    // runs the tool, an unset one skips it.
    if (c.osslsigncodeVerifies) {
        const Ran ran = RunCommand(std::string(DROVIK_OSSLSIGNCODE) + " verify -CAfile '" +
                                       Keys::Get().root() + "' -in '" + path + "'",
                                   dir.Path());
        EXPECT_EQ(ran.status == 0, *c.osslsigncodeVerifies) << ran.output;
        // A non-zero exit alone could come from any error, such as an unreadable file. The word in
        // the output shows that the digest was what failed.
        if (!*c.osslsigncodeVerifies) {
            EXPECT_NE(ran.output.find("MISMATCH"), std::string::npos) << ran.output;
        }
    }
}

// The case names become parts of test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Files, AuthenticodeCases, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The --ca files: PEM or DER, and one that cannot be read leaves a signature
// it might have vouched for unjudged rather than untrusted.
TEST(AuthenticodeRoots, DerRootAndUnreadableFile) {
    ASSERT_EQ(Keys::Get().ok, "");
    testsupport::TempDir dir("drovik-authenticode");
    std::string error;
    const Bytes pe = Sign({}, dir.Path(), error);
    ASSERT_FALSE(pe.empty()) << error;
    const auto path = (dir.Path() / "judged.dll").string();
    testsupport::WriteFile(path, pe);

    EXPECT_EQ(CheckFile(path, {Keys::Get().rootDer()}).result, Result::Signed);
    const auto missing = (dir.Path() / "missing.pem").string();
    // The signature itself is whole here, so the missing root file alone turns the verdict to
    // Unknown, and the reason must name that file.
    const auto check = CheckFile(path, {missing});
    EXPECT_EQ(check.result, Result::Unknown);
    EXPECT_NE(check.reason.find(missing), std::string::npos) << check.reason;
    // The same missing file beside the root that signs changes nothing.
    EXPECT_EQ(CheckFile(path, {missing, Keys::Get().root()}).result, Result::Signed);
}

// The digest's ranges leave out exactly the checksum, the security entry and
// the table, whatever the headers claim.
TEST(AuthenticodeRanges, HolesAndRefusals) {
    using trust::authenticode::ByteRange;
    using trust::authenticode::DigestRanges;
    // The offsets are those of a PE32+ file with its optional header at 0x98: the checksum at 0x98
    // + 64 and the security entry at 0x128. The table runs from 0x1000 to 0x1200, exactly the end
    // of the file.
    trust::authenticode::SignatureLayout layout;
    layout.pe = true;
    layout.checksumField = 0xD8;
    layout.securityEntry = 0x128;
    layout.certificateTable = {0x1000, 0x200};
    std::string reason;
    const auto ranges = DigestRanges(layout, 0x1200, reason);
    ASSERT_TRUE(ranges) << reason;
    ASSERT_EQ(ranges->size(), 3u);
    // Each range starts where a hole ends: 4 bytes of checksum after 0xD8 lead to 0xDC, 8 bytes of
    // entry after 0x128 lead to 0x130, and the last range stops where the table starts.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {
        {0, 0xD8}, {0xDC, 0x128 - 0xDC}, {0x130, 0x1000 - 0x130}};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::make_pair((*ranges)[i].offset, (*ranges)[i].length), expected[i]) << i;

    struct Refused {
        const char* name;
        std::uint64_t checksum, security, tableOffset, tableLength, fileSize;
    };
    // Each row breaks one rule. The first table still ends at 0x1200 but starts before the
    // security entry; the third ends at 0x1100 and leaves 0x100 bytes over; the fourth ends at
    // 0x1300. The last puts the entry near the top of the 64-bit range, where adding a little more
    // to the offset would wrap round to a small number.
    for (const Refused& r : std::vector<Refused>{
             {"table_over_the_headers", 0xD8, 0x128, 0x100, 0x1100, 0x1200},
             {"checksum_after_security", 0x130, 0x128, 0x1000, 0x200, 0x1200},
             {"bytes_after_the_table", 0xD8, 0x128, 0x1000, 0x100, 0x1200},
             {"table_past_the_end", 0xD8, 0x128, 0x1000, 0x300, 0x1200},
             {"headers_past_the_end", 0xD8, 0xFFFFFFFFFFFFFFF0u, 0, 0, 0x1200},
         }) {
        layout.checksumField = r.checksum;
        layout.securityEntry = r.security;
        layout.certificateTable = {r.tableOffset, r.tableLength};
        // Cleared so that each refusal has to give its own reason and cannot pass on the text of
        // the row before.
        reason.clear();
        EXPECT_FALSE(DigestRanges(layout, r.fileSize, reason)) << r.name;
        EXPECT_NE(reason, "") << r.name;
    }
}

} // namespace
