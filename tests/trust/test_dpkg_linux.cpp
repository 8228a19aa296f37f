// Debian's package database: its text files' readers on what dpkg writes and
// on damaged text, and the database on a fixture folder of the test's own,
// where owners are found by which file it is (a merged /usr, a copy of the
// same name elsewhere, a diversion), and on the real system.

#include "trust/digest.h"
#include "trust/linux/dpkg_text.h"
#include "trust/sources.h"
#include "trust/verdict.h"

#include "support/temp_dir.h"
#include "sysinfo/model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using trust::Trust;

TEST(DpkgText, ListKeepsAbsolutePathsOnly) {
    const auto paths = trust::dpkg::ParseList("/.\n/usr\n/usr/lib/libc.so.6\n\nrelative\n/x");
    EXPECT_EQ(paths, (std::vector<std::string_view>{"/usr", "/usr/lib/libc.so.6", "/x"}));
}

TEST(DpkgText, Md5sumsTakeWellFormedLinesOnly) {
    const std::string good(32, 'a');
    const std::string text = good + "  usr/lib/a.so\n" +
                             std::string(32, 'B') + " *usr/lib/b.so\n" + // md5sum's binary mode
                             std::string(31, 'a') + "  usr/lib/short\n" +
                             std::string(31, 'a') + "g  usr/lib/nothex\n" + good +
                             " usr/lib/onespace\n" + good + "  \n" + good + "  /usr/lib/slash";
    const auto sums = trust::dpkg::ParseMd5sums(text);
    ASSERT_EQ(sums.size(), 3u);
    EXPECT_EQ(sums[0].path, "/usr/lib/a.so");
    EXPECT_EQ(sums[0].digest, good);
    EXPECT_EQ(sums[1].path, "/usr/lib/b.so");
    EXPECT_EQ(sums[1].digest, std::string(32, 'b'));
    EXPECT_EQ(sums[2].path, "/usr/lib/slash");
}

TEST(DpkgText, DiversionsComeInThrees) {
    const auto d = trust::dpkg::ParseDiversions(
        "/bin/sh\n/bin/sh.distrib\ndash\n/usr/x\nrelative\npkg\n/a\n/a.real\n:\n/cut\n/cut.x\n");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].from, "/bin/sh");
    EXPECT_EQ(d[0].to, "/bin/sh.distrib");
    EXPECT_EQ(d[0].package, "dash");
    EXPECT_EQ(d[1].package, ":");
}

TEST(DpkgText, StatusGivesVersionsAndWhetherInstalled) {
    const auto s = trust::dpkg::ParseStatus(
        "Package: libc6\nStatus: install ok installed\nArchitecture: amd64\n"
        "Description: x\n y: z\nVersion: 2.36-9\n\n"
        "Package: gone\nStatus: deinstall ok config-files\nVersion: 1\n\n"
        "Package: noversion\nStatus: install ok installed\n");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].name, "libc6");
    EXPECT_EQ(s[0].architecture, "amd64");
    EXPECT_EQ(s[0].version, "2.36-9");
    EXPECT_TRUE(s[0].installed);
    EXPECT_FALSE(s[1].installed);
}

void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Md5(const std::string& text) {
    auto h = trust::Hasher::Make("md5");
    h->Update(std::as_bytes(std::span(text.data(), text.size())));
    return h->HexDigest();
}

trust::Subject SubjectOf(const std::string& path) {
    std::string error;
    const auto query = sysinfo::MakeFileQuery(path, error);
    return {path, query ? query->file : sysinfo::FileId{}, [path](std::string& reason) {
                auto f = platform::verinfo::FileSource::open(path.c_str());
                if (!f) {
                    reason = "cannot be read";
                    return std::unique_ptr<platform::verinfo::ByteSource>();
                }
                return std::unique_ptr<platform::verinfo::ByteSource>(
                    std::make_unique<platform::verinfo::FileSource>(std::move(*f)));
            }};
}

// A database of three packages over files in the test's folder: a library of
// a multi-arch package listed under a folder that is a link to where it lies
// (a merged /usr), a modified one, one without a checksum, and a program a
// second package diverted.
class DpkgFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.Path().string();
        const std::string db = root_ + "/db";
        fs::create_directories(root_ + "/usr/lib");
        fs::create_directory_symlink("usr/lib", root_ + "/lib");
        Write(root_ + "/usr/lib/libfoo.so.1", "foo library");
        Write(root_ + "/usr/lib/libmod.so.1", "changed after install");
        Write(root_ + "/usr/lib/libnosum.so.1", "no sum");
        Write(root_ + "/copy/libfoo.so.1", "foo library"); // same name and bytes, unowned
        Write(root_ + "/bin/tool", "the diverter's tool");
        Write(root_ + "/bin/tool.distrib", "the original tool");
        Write(db + "/status",
              "Package: libfoo\nStatus: install ok installed\nArchitecture: amd64\n"
              "Version: 1.0-1\n\nPackage: tools\nStatus: install ok installed\n"
              "Architecture: all\nVersion: 2\n\nPackage: diverter\n"
              "Status: install ok installed\nArchitecture: all\nVersion: 3\n");
        Write(db + "/info/libfoo:amd64.list", "/.\n" + root_ + "/lib\n" + root_ +
                                                  "/lib/libfoo.so.1\n" + root_ +
                                                  "/lib/libmod.so.1\n" + root_ +
                                                  "/lib/libnosum.so.1\n");
        Write(db + "/info/libfoo:amd64.md5sums",
              Md5("foo library") + "  " + root_.substr(1) + "/lib/libfoo.so.1\n" +
                  Md5("as installed") + "  " + root_.substr(1) + "/lib/libmod.so.1\n");
        Write(db + "/info/tools.list", root_ + "/bin/tool\n");
        Write(db + "/info/tools.md5sums",
              Md5("the original tool") + "  " + root_.substr(1) + "/bin/tool\n");
        Write(db + "/info/diverter.list", root_ + "/bin/tool\n");
        Write(db + "/info/diverter.md5sums",
              Md5("the diverter's tool") + "  " + root_.substr(1) + "/bin/tool\n");
        Write(db + "/diversions", root_ + "/bin/tool\n" + root_ + "/bin/tool.distrib\ndiverter\n");
        std::string error;
        auto database = trust::OpenDpkgDatabase(db, error);
        ASSERT_TRUE(database) << error;
        std::vector<std::unique_ptr<trust::PackageDatabase>> dbs;
        dbs.push_back(std::move(database));
        judge_ = std::make_unique<trust::Judge>(std::move(dbs), nullptr);
    }

    testsupport::TempDir dir_{"drovik-dpkg"};
    std::string root_;
    std::unique_ptr<trust::Judge> judge_;
};

TEST_F(DpkgFixture, OwnersByWhichFileItIs) {
    const struct {
        std::string path;
        Trust trust;
        std::string vouchedBy;
    } cases[] = {
        // Listed under lib/, which links to usr/lib/: the same file.
        {"/usr/lib/libfoo.so.1", Trust::Package, "libfoo 1.0-1"},
        {"/usr/lib/libmod.so.1", Trust::Modified, "libfoo 1.0-1"},
        {"/usr/lib/libnosum.so.1", Trust::Unknown, ""},
        // The same name and bytes elsewhere is not the package's file.
        {"/copy/libfoo.so.1", Trust::Unowned, ""},
        // A diverted path holds the diverting package's file; the other
        // package's lies where it was diverted to.
        {"/bin/tool", Trust::Package, "diverter 3"},
        {"/bin/tool.distrib", Trust::Package, "tools 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const trust::Verdict& v = judge_->Of(SubjectOf(root_ + c.path));
        EXPECT_STREQ(trust::TrustName(v.trust), trust::TrustName(c.trust)) << v.reason;
        EXPECT_EQ(v.vouchedBy, c.vouchedBy);
    }
}

TEST(DpkgDatabase, AFolderWithoutADatabaseIsNone) {
    testsupport::TempDir dir("drovik-dpkg");
    std::string error;
    EXPECT_EQ(trust::OpenDpkgDatabase(dir.File("none"), error), nullptr);
    EXPECT_NE(error.find("status"), std::string::npos) << error;
}

// The real system's C library, as the process maps it: dpkg lists it under
// /lib where /usr is merged.
TEST(DpkgDatabase, TheSystemsCLibraryIsLibc6sOwn) {
    if (!fs::exists("/var/lib/dpkg/status"))
        GTEST_SKIP() << "no Debian package database here";
    std::string error;
    auto database = trust::OpenDpkgDatabase("/var/lib/dpkg", error);
    ASSERT_TRUE(database) << error;
    std::string libc;
    {
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);)
            if (const auto at = line.find('/'); at != std::string::npos &&
                                                line.find("/libc.so.6") != std::string::npos)
                libc = line.substr(at);
    }
    ASSERT_FALSE(libc.empty());
    std::vector<std::unique_ptr<trust::PackageDatabase>> dbs;
    dbs.push_back(std::move(database));
    trust::Judge judge(std::move(dbs), nullptr);
    const trust::Verdict& v = judge.Of(SubjectOf(libc));
    EXPECT_EQ(v.trust, Trust::Package) << v.reason;
    EXPECT_EQ(v.vouchedBy.rfind("libc6 ", 0), 0u) << v.vouchedBy;
}

} // namespace
