// verify on the real system, run as a user runs it: the C library is
// libc6's, a library copied to a scratch folder and loaded by a child is no
// package's, a replaced library is judged by the bytes that are loaded, and
// (as root) a package of the test's own installed with dpkg is the package's
// until a byte of its library changes; debsums, an independent reader of the
// same database, agrees.

#include "support/cli_run.h"
#include "support/files.h"
#include "support/forked_child.h"
#include "support/loaded_library.h"
#include "support/pe_builder.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "sysinfo/procroot.h"
#include "trust/digest.h"
#include "trust/sources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::Json;
using testsupport::ReadAll;
using testsupport::RunCli;
using testsupport::ShellOutput;

std::string Sha256Of(const std::string& bytes) {
    auto h = trust::Hasher::Make("sha256");
    h->Update(std::as_bytes(std::span(bytes.data(), bytes.size())));
    return h->HexDigest();
}

// A child that maps a file as code, as the loader maps a library.
testsupport::ForkedChild MapAsCode(const std::string& path) {
    return testsupport::ForkedChild(testsupport::MapAsCode(path));
}

nlohmann::json RowOf(const nlohmann::json& rows, const std::string& path) {
    for (const auto& row : rows)
        if (row["path"] == path)
            return row;
    return nullptr;
}

class VerifyReal : public ::testing::Test {
protected:
    void SetUp() override {
        sysinfo::SetProcRoot("/proc");
        trust::SetDpkgRoot("/var/lib/dpkg");
        if (!fs::exists("/var/lib/dpkg/status"))
            GTEST_SKIP() << "no Debian package database here";
    }
};

TEST_F(VerifyReal, TheCLibraryIsLibc6sAsLoadedAndOnDisk) {
    // The loader's spelling may go through /lib; the maps show the real path.
    const std::string loader = testsupport::LoadedCLibrary();
    ASSERT_FALSE(loader.empty());
    const std::string libc = fs::canonical(loader).string();
    const std::string version =
        ShellOutput("dpkg-query -W -f='${Version}' libc6:$(dpkg --print-architecture)");
    ASSERT_FALSE(version.empty());
    const auto r = RunCli({"verify", "-f", "json", std::to_string(::getpid())});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto row = RowOf(Json(r), libc);
    ASSERT_FALSE(row.is_null()) << r.out;
    EXPECT_EQ(row["trust"], "package");
    EXPECT_EQ(row["vouched_by"], "libc6 " + version);
    EXPECT_EQ(row["sha256"], Sha256Of(ReadAll(libc)));
    EXPECT_EQ(row["pid"], ::getpid());

    // The same file named on disk: a row with no process; vouched for, so
    // --untrusted has nothing to show and says so by its status.
    const auto disk = RunCli({"verify", "-f", "json", libc});
    ASSERT_EQ(disk.status, 0) << disk.err;
    const auto rows = Json(disk);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0]["pid"].is_null());
    EXPECT_TRUE(rows[0]["process"].is_null());
    EXPECT_EQ(rows[0]["trust"], "package");
    const auto none = RunCli({"verify", "--untrusted", "-f", "json", libc});
    EXPECT_EQ(none.status, 1) << none.err;
    EXPECT_EQ(Json(none).size(), 0u);
    // A file or a root certificate that is not there is an error, told of.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"verify", "/no/such/file"}, {"verify", "--ca", "/no/such/file", libc}}) {
        const auto missing = RunCli(args);
        EXPECT_EQ(missing.status, 2) << args[1];
        EXPECT_NE(missing.err.find("drovik-dllinfo: /no/such/file: "), std::string::npos)
            << missing.err;
    }
}

TEST_F(VerifyReal, ACopyLoadedFromAScratchFolderIsUnownedAndUntrusted) {
    testsupport::TempDir dir("drovik-verify");
    const std::string copy = fs::canonical(dir.Path()).string() + "/libcopy.so.2";
    fs::copy_file("/usr/lib/x86_64-linux-gnu/libdl.so.2", copy);
    auto child = MapAsCode(copy);
    ASSERT_GT(child.Pid(), 0);
    const auto r = RunCli({"verify", "--untrusted", "-f", "json", std::to_string(child.Pid())});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Json(r);
    const auto row = RowOf(rows, copy);
    ASSERT_FALSE(row.is_null()) << r.out;
    EXPECT_EQ(row["trust"], "unowned");
    EXPECT_TRUE(row["vouched_by"].is_null());
    // --untrusted keeps no vouched row: the child's C library is left out.
    for (const auto& each : rows)
        EXPECT_NE(each["trust"], "package") << each.dump();
    // The text form: its columns, without the digest.
    const auto text = RunCli({"verify", std::to_string(child.Pid())});
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')).find("SHA256"), std::string::npos);
    EXPECT_NE(text.out.find("VOUCHED BY"), std::string::npos);
}

// After its file is replaced, a loaded library is judged by what is loaded,
// never by what took its path.
TEST_F(VerifyReal, AReplacedLibraryIsJudgedByTheLoadedFile) {
    testsupport::TempDir dir("drovik-verify");
    const std::string lib = fs::canonical(dir.Path()).string() + "/libreplaced.so.2";
    fs::copy_file("/usr/lib/x86_64-linux-gnu/libdl.so.2", lib);
    const std::string loaded = ReadAll(lib);
    auto child = MapAsCode(lib);
    ASSERT_GT(child.Pid(), 0);
    std::ofstream(lib + ".new", std::ios::binary) << "another file";
    ASSERT_EQ(std::rename((lib + ".new").c_str(), lib.c_str()), 0);
    const auto r = RunCli({"verify", "-f", "json", std::to_string(child.Pid())});
    const auto row = RowOf(Json(r), lib);
    ASSERT_FALSE(row.is_null()) << r.out;
    if (::geteuid() == 0) {
        // Root reads the loaded file through the kernel's handle on it.
        EXPECT_EQ(row["trust"], "unowned");
        EXPECT_EQ(row["sha256"], Sha256Of(loaded));
    } else {
        EXPECT_EQ(row["trust"], "unknown");
        EXPECT_NE(r.err.find(lib), std::string::npos) << r.err;
    }
    EXPECT_NE(row["sha256"], Sha256Of("another file"));
}

// A package of the test's own, purged again whatever happens.
class OwnPackage {
public:
    static constexpr const char* kName = "drovik-trust-test";
    explicit OwnPackage(const fs::path& dir) {
        const fs::path tree = dir / "tree";
        fs::create_directories(tree / "DEBIAN");
        fs::create_directories(tree / "usr/lib/drovik-trust-test");
        fs::copy_file("/usr/lib/x86_64-linux-gnu/libdl.so.2",
                      tree / "usr/lib/drovik-trust-test/libdroviktrust.so.1");
        std::ofstream(tree / "DEBIAN/control")
            << "Package: " << kName << "\nVersion: 1.0-1\nArchitecture: all\n"
            << "Maintainer: Drovik tests <tests@drovik.example>\n"
            << "Description: a library for the verify tests\n";
        std::ofstream(tree / "DEBIAN/md5sums")
            << ShellOutput("cd " + tree.string() + " && md5sum usr/lib/drovik-trust-test/*");
        const std::string deb = (dir / "pkg.deb").string();
        int status = -1;
        ShellOutput("dpkg-deb --root-owner-group --build " + tree.string() + " " + deb +
                        " >/dev/null 2>&1",
                    &status);
        if (status != 0)
            return;
        // Another dpkg may hold the lock for a moment.
        for (int i = 0; i < 20 && !installed_; ++i) {
            ShellOutput("dpkg -i " + deb + " >/dev/null 2>&1", &status);
            installed_ = status == 0;
            if (!installed_)
                ::sleep(1);
        }
    }
    ~OwnPackage() {
        for (int i = 0; i < 20; ++i) {
            int status = -1;
            ShellOutput(std::string("dpkg --purge ") + kName + " >/dev/null 2>&1", &status);
            if (status == 0)
                break;
            ::sleep(1);
        }
    }
    bool Installed() const { return installed_; }
    static std::string Library() { return "/usr/lib/drovik-trust-test/libdroviktrust.so.1"; }

private:
    bool installed_ = false;
};

TEST_F(VerifyReal, AnInstalledPackageIsThePackagesUntilAByteChanges) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "installing a package needs root";
    if (ShellOutput("command -v dpkg-deb").empty() || ShellOutput("command -v debsums").empty())
        GTEST_SKIP() << "dpkg-deb or debsums missing";
    testsupport::TempDir dir("drovik-verify");
    OwnPackage package(dir.Path());
    ASSERT_TRUE(package.Installed());
    const std::string lib = OwnPackage::Library();
    {
        auto child = MapAsCode(lib);
        ASSERT_GT(child.Pid(), 0);
        const auto r = RunCli({"verify", "-f", "json", std::to_string(child.Pid())});
        const auto row = RowOf(Json(r), lib);
        ASSERT_FALSE(row.is_null()) << r.out;
        EXPECT_EQ(row["trust"], "package") << r.err;
        EXPECT_EQ(row["vouched_by"], std::string(OwnPackage::kName) + " 1.0-1");
    }
    int debsums = -1;
    ShellOutput(std::string("debsums -s ") + OwnPackage::kName + " 2>&1", &debsums);
    EXPECT_EQ(debsums, 0);

    // One byte changed in place, past the ELF header.
    {
        std::fstream f(lib, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(0x200);
        char c = 0;
        f.get(c);
        f.seekp(0x200);
        f.put(static_cast<char>(c ^ 0x5a));
    }
    const auto r = RunCli({"verify", "--untrusted", "-f", "json", lib});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto row = RowOf(Json(r), lib);
    ASSERT_FALSE(row.is_null()) << r.out;
    EXPECT_EQ(row["trust"], "modified");
    EXPECT_EQ(row["vouched_by"], std::string(OwnPackage::kName) + " 1.0-1");
    const std::string failed =
        ShellOutput(std::string("debsums -s ") + OwnPackage::kName + " 2>&1", &debsums);
    EXPECT_NE(debsums, 0);
    EXPECT_NE(failed.find(lib), std::string::npos) << failed;
}

// debsums and verify read the same database each their own way: on the
// files of the package that owns the C library, they agree file by file.
TEST_F(VerifyReal, DebsumsAgreesOnTheCLibrarysPackage) {
    if (ShellOutput("command -v debsums").empty())
        GTEST_SKIP() << "debsums missing";
    int status = -1;
    const std::string listing = ShellOutput("debsums libc6 2>/dev/null", &status);
    std::istringstream lines(listing);
    std::map<std::string, std::string> expected;
    std::vector<std::string> args = {"verify", "-f", "json"};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string path, result;
        words >> path >> result;
        if (path.find(".so") == std::string::npos || !fs::is_regular_file(path) ||
            fs::is_symlink(path))
            continue;
        const std::string real = fs::canonical(path).string();
        if (expected.emplace(real, result == "OK" ? "package" : "modified").second)
            args.push_back(real);
    }
    ASSERT_GT(expected.size(), 3u) << listing;
    const auto r = RunCli(args);
    const auto rows = Json(r);
    ASSERT_EQ(rows.size(), expected.size()) << r.err;
    for (const auto& row : rows)
        EXPECT_EQ(row["trust"], expected.at(row["path"].get<std::string>())) << row.dump();
}

} // namespace

namespace {

// A PE file that no package owns, through the program: unsigned, then signed
// by a root of the test's own (untrusted until --ca names the root, which
// makes it signed with the signer's name), then invalid once a byte of its
// code changes after signing.
TEST_F(VerifyReal, APeFileIsJudgedByItsSignature) {
    if (ShellOutput("command -v osslsigncode").empty() || ShellOutput("command -v openssl").empty())
        GTEST_SKIP() << "osslsigncode or openssl missing";
    testsupport::TempDir dir("drovik-verify");
    const std::string d = fs::canonical(dir.Path()).string();
    testsupport::PeSpec spec;
    spec.textSize = 0x600;
    testsupport::PeFile pe = testsupport::BuildPe(spec);
    for (std::size_t i = 0; i < 0x600; ++i)
        pe.bytes.at(0x400 + i) = static_cast<std::byte>(i * 5 + 1);
    testsupport::WriteFile(d + "/plain.dll", pe.bytes);
    std::ofstream(d + "/code.cnf")
        << "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
           "extendedKeyUsage=codeSigning\n";
    int status = -1;
    ShellOutput(
        "cd '" + d +
            "' && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout root.key "
            "-out root.pem -subj '/CN=Verify Test Root' -addext basicConstraints=critical,CA:TRUE "
            "-addext keyUsage=critical,keyCertSign >/dev/null 2>&1 && openssl req -newkey rsa:2048 "
            "-nodes -keyout leaf.key -out leaf.csr -subj '/CN=Verify Test Signer' >/dev/null 2>&1 "
            "&& "
            "openssl x509 -req -days 2 -in leaf.csr -CA root.pem -CAkey root.key -set_serial 7 "
            "-extfile code.cnf -out leaf.pem >/dev/null 2>&1 && osslsigncode sign -certs leaf.pem "
            "-key leaf.key -h sha256 -in plain.dll -out signed.dll >/dev/null 2>&1",
        &status);
    ASSERT_EQ(status, 0);

    const auto trustOf = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"verify", "-f", "json"});
        const auto r = RunCli(args);
        const auto rows = Json(r);
        return rows.size() == 1 ? rows[0] : nlohmann::json{{"trust", r.err + r.out}};
    };
    EXPECT_EQ(trustOf({d + "/plain.dll"})["trust"], "unsigned");
    const auto untrusted = trustOf({d + "/signed.dll"});
    EXPECT_EQ(untrusted["trust"], "untrusted") << untrusted.dump();
    const auto trusted = trustOf({"--ca", d + "/root.pem", d + "/signed.dll"});
    EXPECT_EQ(trusted["trust"], "signed") << trusted.dump();
    EXPECT_NE(trusted["vouched_by"].dump().find("Verify Test Signer"), std::string::npos)
        << trusted.dump();
    // osslsigncode, reading the same file, agrees that it verifies.
    ShellOutput("osslsigncode verify -CAfile '" + d + "/root.pem' -in '" + d +
                    "/signed.dll' >/dev/null 2>&1",
                &status);
    EXPECT_EQ(status, 0);

    {
        std::fstream f(d + "/signed.dll", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0x410);
        f.put('\x99');
    }
    const auto changed = trustOf({"--ca", d + "/root.pem", d + "/signed.dll"});
    EXPECT_EQ(changed["trust"], "invalid") << changed.dump();
    EXPECT_TRUE(changed["vouched_by"].is_null());
    ShellOutput("osslsigncode verify -CAfile '" + d + "/root.pem' -in '" + d +
                    "/signed.dll' >/dev/null 2>&1",
                &status);
    EXPECT_NE(status, 0);
}

} // namespace

namespace {

// A package database of the test's own that lists a library but recorded no
// checksum for it: the library is unknown, and the reason is said once
// however many processes load it.
TEST(VerifyFixture, AnUnknownFilesReasonIsSaidOnce) {
    sysinfo::SetProcRoot("/proc");
    testsupport::TempDir dir("drovik-verify");
    const std::string d = fs::canonical(dir.Path()).string();
    const std::string lib = d + "/libnosum.so.1";
    fs::copy_file("/usr/lib/x86_64-linux-gnu/libdl.so.2", lib);
    fs::create_directories(d + "/db/info");
    std::ofstream(d + "/db/status") << "Package: nosum\nStatus: install ok installed\n"
                                       "Architecture: all\nVersion: 1\n";
    std::ofstream(d + "/db/info/nosum.list") << lib << "\n";
    trust::SetDpkgRoot(d + "/db");
    auto first = MapAsCode(lib);
    auto second = MapAsCode(lib);
    ASSERT_GT(first.Pid(), 0);
    ASSERT_GT(second.Pid(), 0);
    const auto r =
        RunCli({"verify", "-f", "json", std::to_string(first.Pid()), std::to_string(second.Pid())});
    trust::SetDpkgRoot("/var/lib/dpkg");
    int rows = 0;
    for (const auto& row : Json(r))
        if (row["path"] == lib) {
            ++rows;
            EXPECT_EQ(row["trust"], "unknown");
            EXPECT_TRUE(row["vouched_by"].is_null());
        }
    EXPECT_EQ(rows, 2) << r.out;
    const std::string said = "drovik-dllinfo: " + lib + ": ";
    const auto at = r.err.find(said);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("checksum"), std::string::npos) << r.err;
}

} // namespace
