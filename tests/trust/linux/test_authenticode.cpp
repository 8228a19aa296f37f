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
#include <openssl/pkcs7.h>

#include <algorithm>
#include <cctype>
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

struct Ran {
    int status = -1;
    std::string output;
};

Ran RunCommand(const std::string& command, const std::filesystem::path& folder) {
    const auto log = folder / "run.log";
    Ran ran;
    const int raw = std::system((command + " >'" + log.string() + "' 2>&1").c_str());
    ran.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(log);
    ran.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return ran;
}

Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Bytes bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
    return std::to_integer<std::uint32_t>(bytes.at(at)) |
           std::to_integer<std::uint32_t>(bytes.at(at + 1)) << 8 |
           std::to_integer<std::uint32_t>(bytes.at(at + 2)) << 16 |
           std::to_integer<std::uint32_t>(bytes.at(at + 3)) << 24;
}

// The root, a code-signing leaf and a TLS-only leaf, made once: key
// generation is the slow part. Beside them a root of 2020 to 2040 with a
// leaf that expired in 2021 and a timestamping authority, for signatures
// made while the leaf was valid, and a timestamping authority no root knows.
class Keys {
public:
    static Keys& Get() {
        static Keys keys;
        return keys;
    }
    std::filesystem::path folder() const { return dir_.Path(); }
    std::string root() const { return (dir_.Path() / "root.pem").string(); }
    std::string rootDer() const { return (dir_.Path() / "root.der").string(); }
    std::string oldRoot() const { return (dir_.Path() / "oldroot.pem").string(); }
    // Both roots in one file, for osslsigncode.
    std::string roots() const { return (dir_.Path() / "roots.pem").string(); }
    std::string ok;

private:
    Keys() {
        const std::string openssl = DROVIK_OPENSSL;
        const auto at = [&](const char* name) { return "'" + (dir_.Path() / name).string() + "'"; };
        {
            std::ofstream(dir_.Path() / "code.cnf") << "basicConstraints=CA:FALSE\n"
                                                       "keyUsage=critical,digitalSignature\n"
                                                       "extendedKeyUsage=codeSigning\n";
            std::ofstream(dir_.Path() / "tls.cnf") << "basicConstraints=CA:FALSE\n"
                                                      "keyUsage=critical,digitalSignature\n"
                                                      "extendedKeyUsage=serverAuth\n";
        }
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
            steps.push_back(openssl + " x509 -req -days 30 -in " + at((name + ".csr").c_str()) +
                            " -CA " + at("root.pem") + " -CAkey " + at("root.key") +
                            " -set_serial 0x" + (name == "code" ? "1001" : "1002") + " -extfile " +
                            at((name + ".cnf").c_str()) + " -out " + at((name + ".pem").c_str()));
        }
        // openssl ca, for certificates with dates in the past.
        const std::string folder = dir_.Path().string();
        std::ofstream(dir_.Path() / "ca.cnf")
            << "[ca]\ndefault_ca=d\n[d]\ndatabase=" << folder
            << "/index.txt\nnew_certs_dir=" << folder << "\nserial=" << folder
            << "/serial\ndefault_md=sha256\npolicy=p\nunique_subject=no\n"
               "[p]\ncommonName=supplied\norganizationName=optional\n"
               "[root]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
               "subjectKeyIdentifier=hash\n"
               "[code]\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
               "extendedKeyUsage=codeSigning\n"
               "[tsa]\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
               "extendedKeyUsage=critical,timeStamping\n";
        std::ofstream(dir_.Path() / "index.txt");
        std::ofstream(dir_.Path() / "serial") << "2000\n";
        const std::string ca = openssl + " ca -batch -notext -config " + at("ca.cnf");
        const auto request = [&](const std::string& name, const std::string& subject) {
            return openssl + " req -new -newkey rsa:2048 -nodes -keyout " +
                   at((name + ".key").c_str()) + " -out " + at((name + ".csr").c_str()) +
                   " -subj '" + subject + "'";
        };
        steps.push_back(request("oldroot", "/CN=Drovik Old Root"));
        steps.push_back(ca + " -selfsign -keyfile " + at("oldroot.key") + " -in " +
                        at("oldroot.csr") + " -out " + at("oldroot.pem") +
                        " -startdate 20200101000000Z -enddate 20400101000000Z -extensions root");
        steps.push_back(request("old", "/O=Drovik Tests/CN=Drovik Old Signer"));
        steps.push_back(ca + " -keyfile " + at("oldroot.key") + " -cert " + at("oldroot.pem") +
                        " -in " + at("old.csr") + " -out " + at("old.pem") +
                        " -startdate 20200101000000Z -enddate 20210101000000Z -extensions code");
        steps.push_back(request("tsa", "/CN=Drovik Test TSA"));
        steps.push_back(ca + " -keyfile " + at("oldroot.key") + " -cert " + at("oldroot.pem") +
                        " -in " + at("tsa.csr") + " -out " + at("tsa.pem") +
                        " -startdate 20200101000000Z -enddate 20400101000000Z -extensions tsa");
        steps.push_back(openssl + " req -x509 -newkey rsa:2048 -nodes -days 30 -keyout " +
                        at("stranger.key") + " -out " + at("stranger.pem") +
                        " -subj '/CN=Drovik Stranger TSA'" +
                        " -addext extendedKeyUsage=critical,timeStamping");
        for (const auto& step : steps)
            if (const Ran ran = RunCommand(step, dir_.Path()); ran.status != 0) {
                ok = step + ": " + ran.output;
                return;
            }
        std::ofstream(roots()) << std::ifstream(root()).rdbuf() << std::ifstream(oldRoot()).rdbuf();
    }
    testsupport::TempDir dir_{"drovik-authenticode-keys"};
};

struct Signing {
    bool pe32plus = false;
    const char* hash = "sha256";
    const char* leaf = "code";
    const char* tsa = nullptr;          // signs a timestamp of tsaTime (Unix time) when given
    const char* tsaTime = "1590969600"; // 2020-06-01, while the old leaf was valid
};

// A PE file built by the test and signed as asked; empty where signing
// failed (the test then fails on it).
Bytes Sign(const Signing& how, const std::filesystem::path& folder, std::string& error) {
    testsupport::PeSpec spec;
    spec.pe32plus = how.pe32plus;
    spec.textSize = 0x600;
    testsupport::PeFile file = testsupport::BuildPe(spec);
    // Code that is not all zeros, so that a changed byte is a change.
    for (std::size_t i = 0; i < 0x600; ++i)
        file.bytes.at(0x400 + i) = static_cast<std::byte>(i * 7 + 3);
    const auto in = folder / "unsigned.dll";
    const auto out = folder / "signed.dll";
    std::filesystem::remove(out);
    testsupport::WriteFile(in.string(), file.bytes);
    const auto keys = Keys::Get().folder();
    const std::string leaf = how.leaf;
    const std::string timestamp =
        how.tsa
            ? " -TSA-certs '" + (keys / (std::string(how.tsa) + ".pem")).string() + "' -TSA-key '" +
                  (keys / (std::string(how.tsa) + ".key")).string() + "' -TSA-time " + how.tsaTime
            : std::string();
    const Ran ran = RunCommand(std::string(DROVIK_OSSLSIGNCODE) + " sign -certs '" +
                                   (keys / (leaf + ".pem")).string() + "' -key '" +
                                   (keys / (leaf + ".key")).string() + "' -h " + how.hash +
                                   " -n 'Drovik test'" + timestamp + " -in '" + in.string() +
                                   "' -out '" + out.string() + "'",
                               folder);
    if (ran.status != 0) {
        error = ran.output;
        return {};
    }
    return ReadAll(out);
}

// The file offsets of what the cases damage, read from the built file.
std::size_t OptionalHeader(const Bytes& pe) {
    return Get32(pe, 0x3C) + 24;
}
std::size_t SecurityEntry(const Bytes& pe, bool plus) {
    return OptionalHeader(pe) + (plus ? 112 : 96) + 8 * 4;
}

trust::SignatureCheck CheckFile(const std::string& path, const std::vector<std::string>& cas) {
    auto source = platform::verinfo::FileSource::open(path.c_str());
    if (!source)
        return {Result::Unknown, "", "test: cannot open " + path};
    return trust::MakeAuthenticodeChecker(cas)->Check(path, *source);
}

struct Case {
    const char* name;
    Signing signing;
    bool sign = true;
    std::function<void(Bytes&, bool plus)> damage = {};
    bool withRoot = true;
    Result expected = Result::Signed;
    const char* signer = "Drovik Test Signer";
    // What osslsigncode verify says of the same file, given the same roots
    // (none: its default, the system's bundle).
    enum class Osslsigncode { NotAsked, Verifies, ChainFails, Mismatch };
    Osslsigncode osslsigncode = Osslsigncode::NotAsked;
};
using Osslsigncode = Case::Osslsigncode;

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"signed_by_the_given_root",
         {},
         true,
         {},
         true,
         Result::Signed,
         "Drovik Test Signer",
         Osslsigncode::Verifies},
        {"sha1_pe32plus_by_the_given_root",
         {true, "sha1"},
         true,
         {},
         true,
         Result::Signed,
         "Drovik Test Signer",
         Osslsigncode::Verifies},
        {"sha512_by_the_given_root",
         {false, "sha512"},
         true,
         {},
         true,
         Result::Signed,
         "Drovik Test Signer",
         Osslsigncode::Verifies},
        {"no_root_given",
         {},
         true,
         {},
         false,
         Result::Untrusted,
         "Drovik Test Signer",
         Osslsigncode::ChainFails},
        // The chain is whole, but the leaf may only serve TLS.
        {"leaf_not_for_code_signing",
         {false, "sha256", "tls"},
         true,
         {},
         true,
         Result::Untrusted,
         "Drovik Test Server"},
        // A leaf long expired: good where a timestamp it earned says when it
        // signed, and only there.
        {"expired_leaf_timestamped_while_valid",
         {false, "sha256", "old", "tsa"},
         true,
         {},
         true,
         Result::Signed,
         "Drovik Old Signer",
         Osslsigncode::Verifies},
        {"expired_leaf_without_timestamp",
         {false, "sha256", "old"},
         true,
         {},
         true,
         Result::Untrusted,
         "Drovik Old Signer"},
        {"expired_leaf_timestamped_after_expiry",
         {false, "sha256", "old", "tsa", "1640995200"},
         true,
         {},
         true,
         Result::Untrusted,
         "Drovik Old Signer"},
        {"expired_leaf_timestamped_by_a_stranger",
         {false, "sha256", "old", "stranger"},
         true,
         {},
         true,
         Result::Untrusted,
         "Drovik Old Signer"},
        // The checksum is outside the digest: a changed one must not matter.
        {"checksum_changed",
         {},
         true,
         [](Bytes& pe, bool) { testsupport::Put32(pe, OptionalHeader(pe) + 64, 0x12345678); },
         true,
         Result::Signed,
         "Drovik Test Signer",
         Osslsigncode::Verifies},
        {"byte_of_a_section_changed",
         {},
         true,
         [](Bytes& pe, bool) { pe.at(0x500) ^= std::byte{1}; },
         true,
         Result::Invalid,
         "",
         Osslsigncode::Mismatch},
        {"byte_of_the_headers_changed",
         {true},
         true,
         [](Bytes& pe, bool) { pe.at(0x50) ^= std::byte{0x20}; },
         true,
         Result::Invalid,
         "",
         Osslsigncode::Mismatch},
        {"bytes_appended_after_the_table",
         {},
         true,
         [](Bytes& pe, bool) { pe.insert(pe.end(), 16, std::byte{0x41}); },
         true,
         Result::Invalid,
         ""},
        // The signed data's own digest list names one nobody has (SHA-256's
        // OID with another last arc): the signature cannot be checked.
        {"unknown_digest_in_the_signed_data",
         {},
         true,
         [](Bytes& pe, bool plus) {
             const auto table = Get32(pe, SecurityEntry(pe, plus));
             const std::vector<std::uint8_t> sha256 = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                                       0x65, 0x03, 0x04, 0x02, 0x01};
             const auto at = std::search(
                 pe.begin() + table, pe.end(), sha256.begin(), sha256.end(),
                 [](std::byte b, std::uint8_t v) { return std::to_integer<std::uint8_t>(b) == v; });
             ASSERT_NE(at, pe.end());
             *(at + 10) = std::byte{0x7F};
         },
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

    const std::vector<std::string> cas =
        c.withRoot ? std::vector<std::string>{Keys::Get().root(), Keys::Get().oldRoot()}
                   : std::vector<std::string>{};
    const trust::SignatureCheck check = CheckFile(path, cas);
    EXPECT_EQ(static_cast<int>(check.result), static_cast<int>(c.expected)) << check.reason;
    EXPECT_EQ(check.signer, c.signer);
    if (check.result == Result::Unknown) {
        EXPECT_NE(check.reason, "");
    }

    if (c.osslsigncode != Osslsigncode::NotAsked) {
        const std::string roots = c.withRoot ? " -CAfile '" + Keys::Get().roots() +
                                                   "' -TSA-CAfile '" + Keys::Get().roots() + "'"
                                             : "";
        const Ran ran =
            RunCommand(std::string(DROVIK_OSSLSIGNCODE) + " verify" + roots + " -in '" + path + "'",
                       dir.Path());
        // It prints the digest the signature holds and the one it calculated.
        // "Current message digest    : 1506...A ": the hex after the colon.
        const auto digestLine = [&](const std::string& label) {
            const auto at = ran.output.find(label);
            const auto colon = ran.output.find(':', at);
            if (at == std::string::npos || colon == std::string::npos)
                return std::string();
            std::string hex;
            for (auto i = colon + 1; i < ran.output.size() && ran.output[i] != '\n'; ++i)
                if (std::isxdigit(static_cast<unsigned char>(ran.output[i])))
                    hex += ran.output[i];
            return hex;
        };
        const std::string held = digestLine("Current message digest");
        const std::string calculated = digestLine("Calculated message digest");
        ASSERT_NE(held, "") << ran.output;
        EXPECT_EQ(ran.status == 0, c.osslsigncode == Osslsigncode::Verifies) << ran.output;
        EXPECT_EQ(held == calculated, c.osslsigncode != Osslsigncode::Mismatch) << ran.output;
    }
}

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
    trust::authenticode::SignatureLayout layout;
    layout.pe = true;
    layout.checksumField = 0xD8;
    layout.securityEntry = 0x128;
    layout.certificateTable = {0x1000, 0x200};
    std::string reason;
    const auto ranges = DigestRanges(layout, 0x1200, reason);
    ASSERT_TRUE(ranges) << reason;
    ASSERT_EQ(ranges->size(), 3u);
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {
        {0, 0xD8}, {0xDC, 0x128 - 0xDC}, {0x130, 0x1000 - 0x130}};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::make_pair((*ranges)[i].offset, (*ranges)[i].length), expected[i]) << i;

    struct Refused {
        const char* name;
        std::uint64_t checksum, security, tableOffset, tableLength, fileSize;
    };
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
        reason.clear();
        EXPECT_FALSE(DigestRanges(layout, r.fileSize, reason)) << r.name;
        EXPECT_NE(reason, "") << r.name;
    }
}

// A timestamp stamps one signature: moved onto another made by the same
// leaf, it proves no time for it.
TEST(AuthenticodeTimestamp, TakenFromAnotherSignatureProvesNothing) {
    ASSERT_EQ(Keys::Get().ok, "");
    testsupport::TempDir dir("drovik-authenticode");
    std::string error;
    Bytes into = Sign({false, "sha256", "old", "tsa"}, dir.Path(), error);
    ASSERT_FALSE(into.empty()) << error;
    const Bytes from = Sign({true, "sha256", "old", "tsa"}, dir.Path(), error);
    ASSERT_FALSE(from.empty()) << error;

    const auto signedData = [](const Bytes& pe, bool plus) {
        const std::size_t table = Get32(pe, SecurityEntry(pe, plus));
        const auto* der = reinterpret_cast<const unsigned char*>(pe.data() + table + 8);
        return d2i_PKCS7(nullptr, &der, static_cast<long>(Get32(pe, table) - 8));
    };
    PKCS7* target = signedData(into, false);
    PKCS7* source = signedData(from, true);
    ASSERT_TRUE(target && source);
    std::swap(sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(target), 0)->unauth_attr,
              sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(source), 0)->unauth_attr);
    unsigned char* der = nullptr;
    const int length = i2d_PKCS7(target, &der);
    PKCS7_free(target);
    PKCS7_free(source);
    ASSERT_GT(length, 0);

    // The same table in place of the old one, 8-byte aligned.
    const std::size_t entry = SecurityEntry(into, false);
    const std::size_t table = Get32(into, entry);
    const auto padded = (static_cast<std::uint32_t>(length) + 8 + 7) & ~7u;
    into.resize(table + padded);
    testsupport::Put32(into, table, padded);
    testsupport::Put16(into, table + 4, 0x0200);
    testsupport::Put16(into, table + 6, 0x0002);
    std::memcpy(into.data() + table + 8, der, static_cast<std::size_t>(length));
    std::fill(into.begin() + static_cast<std::ptrdiff_t>(table + 8 + length), into.end(),
              std::byte{0});
    OPENSSL_free(der);
    testsupport::Put32(into, entry + 4, padded);
    const auto path = (dir.Path() / "judged.dll").string();
    testsupport::WriteFile(path, into);

    const auto check = CheckFile(path, {Keys::Get().root(), Keys::Get().oldRoot()});
    EXPECT_EQ(check.result, Result::Untrusted) << check.reason;
    EXPECT_EQ(check.signer, "Drovik Old Signer");
}

} // namespace
