// RPM's database read through librpm, on a database the test makes itself:
// small packages built with rpmbuild and installed with rpm --root into a
// scratch root, whose /lib64 is a link to usr/lib64 as after the usr merge.
// Nothing of the system's own RPM database is read or touched.

#include "support/files.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "sysinfo/linux/proc_parse.h"
#include "trust/sources.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;
using testsupport::TempDir;

struct Ran {
    int status = -1;
    std::string output;
};

// A command of the test's own, both streams kept for the message when it fails.
Ran Shell(const std::string& command) {
    Ran r;
    r.output = testsupport::ShellOutput(command + " 2>&1", &r.status);
    return r;
}

// Which file a path names, as the model gives it for a mapped file.
sysinfo::FileId IdOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return sysinfo::FileId{sysinfo::procfs::MakeDev(major(st.st_dev), minor(st.st_dev)), st.st_ino};
}

// What coreutils' <algorithm>sum says of a file: an independent reader.
std::string DigestBy(const std::string& tool, const std::string& path) {
    const Ran r = Shell(tool + " '" + path + "'");
    return r.status == 0 ? r.output.substr(0, r.output.find(' ')) : "(" + tool + " failed)";
}

struct Package {
    std::string name;
    int algorithm;                            // OpenPGP's number, as rpmbuild takes it
    std::map<std::string, std::string> files; // path as listed -> contents
    std::map<std::string, std::string> links; // path as listed -> target
};

class RpmDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = std::make_unique<TempDir>("drovik-rpm");
        root_ = scratch_->File("root");
        fs::create_directories(root_ + "/usr/lib64");
        fs::create_symlink("usr/lib64", root_ + "/lib64");
        fs::create_directories(root_ + "/opt");

        const std::vector<Package> packages = {
            {"drovik-probe",
             8,
             {{"/lib64/drovik/libprobe.so.1", "probe library\n"},
              {"/lib64/drovik/libchanged.so.1", "changed later\n"}},
             {{"/lib64/drovik/libprobe.so", "libprobe.so.1"}}},
            {"drovik-md5", 1, {{"/lib64/drovik/libmd5.so", "md5\n"}}, {}},
            {"drovik-sha1", 2, {{"/lib64/drovik/libsha1.so", "sha1\n"}}, {}},
            {"drovik-sha384", 9, {{"/lib64/drovik/libsha384.so", "sha384\n"}}, {}},
            {"drovik-sha512", 10, {{"/lib64/drovik/libsha512.so", "sha512\n"}}, {}},
            // The second one's copy replaces the first's (rpm --replacefiles).
            {"drovik-older", 8, {{"/lib64/drovik/libshared.so.1", "older\n"}}, {}},
            {"drovik-newer", 8, {{"/lib64/drovik/libshared.so.1", "newer\n"}}, {}},
        };
        for (const Package& p : packages) {
            const std::string rpm = Build(p);
            if (rpm.empty())
                return;
            // --dbpath is inside the root: the place current RPM systems keep it.
            const Ran installed =
                Shell("HOME='" + scratch_->Path().string() + "' rpm --root '" + root_ +
                      "' --dbpath /usr/lib/sysimage/rpm --nodeps --replacefiles -i '" + rpm + "'");
            if (installed.status != 0) {
                setUpError_ = "rpm -i " + rpm + ": " + installed.output;
                return;
            }
        }
    }
    static void TearDownTestSuite() { scratch_.reset(); }

    void SetUp() override { ASSERT_EQ(setUpError_, "") << "the test's own packages"; }

    static std::unique_ptr<trust::PackageDatabase> Open() {
        std::string error;
        auto db = trust::OpenRpmDatabase(root_, error);
        EXPECT_NE(db, nullptr) << error;
        return db;
    }

    static std::string root_;
    static std::string setUpError_;

private:
    // The package's spec file, built with a build folder and a database of
    // its own (HOME too, so that no ~/.rpmmacros comes in); the path of the
    // package, "" with the reason in setUpError_.
    static std::string Build(const Package& p) {
        const std::string top = scratch_->File("build-" + p.name);
        fs::create_directories(top + "/SPECS");
        const passwd* user = ::getpwuid(::geteuid());
        const group* grp = ::getgrgid(::getegid());
        std::ofstream spec(top + "/SPECS/" + p.name + ".spec");
        spec << "Name: " << p.name << "\nVersion: 1.2\nRelease: 3.fc40\nSummary: test\n"
             << "License: MIT\nBuildArch: noarch\n%description\ntest\n%install\n";
        for (const auto& [path, contents] : p.files)
            spec << "mkdir -p %{buildroot}$(dirname " << path << ")\nprintf '%s' '" << contents
                 << "' > %{buildroot}" << path << "\n";
        for (const auto& [path, target] : p.links)
            spec << "ln -s " << target << " %{buildroot}" << path << "\n";
        // Owned by whoever runs the test, so that rpm need not change owners.
        spec << "%files\n%defattr(-," << (user ? user->pw_name : "root") << ","
             << (grp ? grp->gr_name : "root") << ",-)\n";
        for (const auto& [path, contents] : p.files)
            spec << path << "\n";
        for (const auto& [path, target] : p.links)
            spec << path << "\n";
        spec.close();
        const Ran built = Shell(
            "HOME='" + scratch_->Path().string() + "' rpmbuild --quiet" + " --define '_topdir " +
            top + "' --define '_dbpath " + top + "/db' --define '_binary_filedigest_algorithm " +
            std::to_string(p.algorithm) + "' -bb '" + top + "/SPECS/" + p.name + ".spec'");
        const std::string rpm = top + "/RPMS/noarch/" + p.name + "-1.2-3.fc40.noarch.rpm";
        if (built.status != 0 || !fs::exists(rpm)) {
            setUpError_ = "rpmbuild " + p.name + " (install the rpm package): " + built.output;
            return {};
        }
        return rpm;
    }

    static std::unique_ptr<TempDir> scratch_;
};

std::unique_ptr<TempDir> RpmDatabaseTest::scratch_;
std::string RpmDatabaseTest::root_;
std::string RpmDatabaseTest::setUpError_;

// Each of the database's digest algorithms comes back in the name a hasher
// takes, with the digest coreutils computes of the installed bytes.
TEST_F(RpmDatabaseTest, OwnedFilesGiveThePackageAndItsDigestInEachAlgorithm) {
    auto db = Open();
    ASSERT_NE(db, nullptr);
    struct Case {
        std::string file, package, algorithm, tool;
    };
    const std::vector<Case> cases = {
        {"libprobe.so.1", "drovik-probe", "sha256", "sha256sum"},
        {"libmd5.so", "drovik-md5", "md5", "md5sum"},
        {"libsha1.so", "drovik-sha1", "sha1", "sha1sum"},
        {"libsha384.so", "drovik-sha384", "sha384", "sha384sum"},
        {"libsha512.so", "drovik-sha512", "sha512", "sha512sum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = root_ + "/usr/lib64/drovik/" + c.file;
        const auto owner = db->Owner(path, IdOf(path));
        ASSERT_TRUE(owner.has_value());
        EXPECT_EQ(owner->package, c.package);
        EXPECT_EQ(owner->version, "1.2-3.fc40");
        EXPECT_EQ(owner->algorithm, c.algorithm);
        EXPECT_EQ(owner->digest, DigestBy(c.tool, path));
    }
}

// The owner is found by which file it is, not by how its path is spelt: the
// package lists /lib64/..., a process maps /usr/lib64/..., a user names the
// package's own link; a file of the same name elsewhere, and one no package
// lists, are nobody's.
TEST_F(RpmDatabaseTest, OwnerIsMatchedByIdentityWhateverTheSpelling) {
    auto db = Open();
    ASSERT_NE(db, nullptr);
    const std::string real = root_ + "/usr/lib64/drovik/libprobe.so.1";
    fs::copy_file(real, root_ + "/opt/libprobe.so.1", fs::copy_options::overwrite_existing);
    std::ofstream(root_ + "/usr/lib64/drovik/libstray.so.1") << "nobody's\n";

    struct Case {
        std::string path;
        bool owned;
    };
    const std::vector<Case> cases = {
        {root_ + "/lib64/drovik/libprobe.so.1", true},      // as the package lists it
        {real, true},                                       // through the merged folder
        {root_ + "/usr/lib64/drovik/libprobe.so", true},    // through the package's link
        {root_ + "/opt/libprobe.so.1", false},              // a copy: another file
        {root_ + "/usr/lib64/drovik/libstray.so.1", false}, // listed by no package
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto owner = db->Owner(c.path, IdOf(c.path));
        ASSERT_EQ(owner.has_value(), c.owned);
        if (c.owned) {
            EXPECT_EQ(owner->package, "drovik-probe");
            EXPECT_EQ(owner->digest, DigestBy("sha256sum", real)) << "the file's, not a link's";
        }
    }
    // A file whose identity the caller does not know is looked up by its path.
    const auto unknownId = db->Owner(real, sysinfo::FileId{});
    ASSERT_TRUE(unknownId.has_value());
    EXPECT_EQ(unknownId->package, "drovik-probe");
    // The path names the package's file, but the file loaded is another one
    // (its identity): not the package's.
    EXPECT_FALSE(db->Owner(real, IdOf(root_ + "/opt/libprobe.so.1")).has_value());
}

// Where one package's copy of a file replaced another's, both list it, and
// the owner is the one whose bytes are there.
TEST_F(RpmDatabaseTest, AFileAnotherPackageReplacedIsThatPackages) {
    auto db = Open();
    ASSERT_NE(db, nullptr);
    const std::string path = root_ + "/usr/lib64/drovik/libshared.so.1";
    ASSERT_EQ(ReadAll(path), "newer\n");
    const auto owner = db->Owner(path, IdOf(path));
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->package, "drovik-newer");
    EXPECT_EQ(owner->digest, DigestBy("sha256sum", path));
}

// A byte changed in place leaves the owner and the digest it recorded, which
// no longer is that of the bytes: the verdict tells the two apart.
TEST_F(RpmDatabaseTest, AChangedFileKeepsItsOwnerAndTheRecordedDigest) {
    auto db = Open();
    ASSERT_NE(db, nullptr);
    const std::string path = root_ + "/usr/lib64/drovik/libchanged.so.1";
    const std::string recorded = DigestBy("sha256sum", path);
    const sysinfo::FileId before = IdOf(path);
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0);
        f.put('C');
    }
    ASSERT_EQ(IdOf(path), before) << "changed in place, the same file";
    ASSERT_NE(DigestBy("sha256sum", path), recorded);
    const auto owner = db->Owner(path, IdOf(path));
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->package, "drovik-probe");
    EXPECT_EQ(owner->algorithm, "sha256");
    EXPECT_EQ(owner->digest, recorded);
}

// Reading never writes the database: its files hold the same bytes and no
// file is added (the lock rpm takes for a transaction included). SQLite's
// shared-memory index is the readers' own and is left out.
TEST_F(RpmDatabaseTest, ReadingLeavesTheDatabaseAsItWas) {
    const std::string folder = root_ + "/usr/lib/sysimage/rpm";
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            files[name] = name.ends_with("-shm") ? "" : ReadAll(entry.path().string());
        }
        return files;
    };
    const auto before = snapshot();
    ASSERT_FALSE(before.empty());
    {
        auto db = Open();
        ASSERT_NE(db, nullptr);
        const std::string path = root_ + "/usr/lib64/drovik/libprobe.so.1";
        EXPECT_TRUE(db->Owner(path, IdOf(path)).has_value());
    }
    EXPECT_TRUE(snapshot() == before);
}

// Where there is no database, or none librpm can read, there is no reader,
// and the reason names where it looked.
TEST(RpmDatabaseOpen, NoReaderWithoutADatabase) {
    TempDir empty("drovik-rpm-empty");
    std::string error;
    EXPECT_EQ(trust::OpenRpmDatabase(empty.Path().string(), error), nullptr);
    EXPECT_NE(error.find(empty.File("usr/lib/sysimage/rpm")), std::string::npos) << error;
    EXPECT_NE(error.find(empty.File("var/lib/rpm")), std::string::npos) << error;

    TempDir garbage("drovik-rpm-garbage");
    fs::create_directories(garbage.File("var/lib/rpm"));
    std::ofstream(garbage.File("var/lib/rpm/rpmdb.sqlite")) << std::string(8192, 'x');
    error.clear();
    EXPECT_EQ(trust::OpenRpmDatabase(garbage.Path().string(), error), nullptr);
    EXPECT_NE(error.find("cannot open RPM's database in " + garbage.File("var/lib/rpm")),
              std::string::npos)
        << error;
}

} // namespace
