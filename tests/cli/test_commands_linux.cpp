// The console program's commands over fake /proc trees (every case a table
// can hold) and on child processes of the test's own (what the kernel really
// shows), each run as a user runs it: a command line in, the two streams and
// the exit status out.

#include "support/cli_run.h"
#include "support/fake_proc.h"
#include "support/forked_child.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"
#include "sysinfo/procroot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <set>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testsupport::FakeProc;
using testsupport::FakeProcess;
using testsupport::TempDir;

namespace {

using Result = testsupport::CliResult;
using testsupport::Json;
using testsupport::RunCli;

// Reduces the rows to the processes they belong to. Order and repeats are dropped, so a process
// with six module rows counts once, and an empty array gives an empty set. Each row must carry an
// integer "pid".
std::set<std::int64_t> Pids(const nlohmann::json& rows) {
    std::set<std::int64_t> pids;
    for (const auto& row : rows)
        pids.insert(row["pid"].get<std::int64_t>());
    return pids;
}

testsupport::Bytes PeWithVersion(std::uint32_t fileVersionMS, const std::string& company,
                                 std::uint32_t textSize = 0x200) {
    testsupport::VersionInfo info;
    info.fixed->fileVersionMS = fileVersionMS;
    info.stringTables = {{"041204B0", {{"CompanyName", company}, {"FileVersion", "1.2"}}}};
    info.translations = std::vector<std::uint32_t>{testsupport::Translation(0x0412, 0x04B0)};
    testsupport::PeSpec spec;
    spec.versions = {{0x0412, testsupport::VersionResource(info)}};
    spec.textSize = textSize;
    return testsupport::BuildPe(spec).bytes;
}

// The stream is a temporary, closed at the end of the statement, so the whole text is on disk
// before the caller goes on to stat or read the file.
void WriteText(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file of the fixture with its identity, for maps lines that name it.
struct FixtureFile {
    std::string path;
    std::string dev; // as maps prints it
    std::uint64_t inode = 0;
};

// The file must already exist, since its identity comes from the file system. A failed stat is
// reported with EXPECT because the fatal ASSERT macros cannot be used in a function that returns a
// value; the zeroed struct then yields device 00:00 and inode 0.
FixtureFile Identify(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    char dev[32];
    // Two hexadecimal digits at least for each half, more where needed: device 8:1 becomes
    // "08:01", and major 259 becomes "103".
    std::snprintf(dev, sizeof dev, "%02x:%02x", major(st.st_dev), minor(st.st_dev));
    return {path, dev, st.st_ino};
}

// A machine's worth of processes: two of one name, Wine's kind of DLLs, a
// deleted and a replaced library, a Korean folder, a name that is not UTF-8,
// a font and an executable mapped only as data.
class FakeMachine : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dir = files_.Path().string();
        std::filesystem::create_directories(dir + "/bin");
        std::filesystem::create_directories(dir + "/윈도우");
        WriteText(dir + "/bin/alpha", "\x7f" "ELF rest of an executable");
        WriteText(dir + "/bin/libshared.so", "\x7f" "ELF rest of a library");
        testsupport::WriteFile(dir + "/윈도우/KERNEL32.dll", PeWithVersion(0x00050001, "드로빅"));
        auto builtin = PeWithVersion(0x000A0000, "Wine");
        const std::string mark = "Wine builtin DLL";
        for (std::size_t i = 0; i <= mark.size(); ++i)
            builtin[0x40 + i] = static_cast<std::byte>(i < mark.size() ? mark[i] : 0);
        testsupport::WriteFile(dir + "/윈도우/user32.dll", builtin);
        WriteText(dir + "/bin/font.ttf", "not a program");
        // The new copy at the path is an image with a version of its own,
        // which nothing may report of the copy that is loaded.
        testsupport::WriteFile(dir + "/bin/replaced.so", PeWithVersion(0x00090000, "New"));

        alpha_ = Identify(dir + "/bin/alpha");
        shared_ = Identify(dir + "/bin/libshared.so");
        kernel32_ = Identify(dir + "/윈도우/KERNEL32.dll");
        user32_ = Identify(dir + "/윈도우/user32.dll");
        font_ = Identify(dir + "/bin/font.ttf");
        replaced_ = Identify(dir + "/bin/replaced.so");

        const auto line = [](std::uint64_t start, const char* perms, const FixtureFile& f,
                             std::uint64_t inode = 0, const std::string& shown = {}) {
            return FakeProc::MapsLine(start, start + 0x1000, perms, f.dev, inode ? inode : f.inode,
                                      shown.empty() ? f.path : shown);
        };
        proc_.AddProcess({.pid = 100, .comm = "alpha", .exe = alpha_.path,
                          .maps = line(0x1000, "r-xp", alpha_) + line(0x2000, "r--p", alpha_) +
                                  line(0x10000, "r-xp", shared_) +
                                  line(0x20000, "r--p", kernel32_) +
                                  line(0x30000, "r-xp", user32_) +
                                  line(0x40000, "r--p", font_)});
        proc_.AddProcess({.pid = 200, .comm = "alpha", .exe = alpha_.path,
                          .maps = line(0x1000, "r-xp", alpha_) +
                                  line(0x10000, "r-xp", shared_) +
                                  // mapped before an update put a new file at its path
                                  line(0x50000, "r-xp", replaced_, replaced_.inode + 1000) +
                                  line(0x60000, "r-xp", shared_, 777777,
                                       files_.Path().string() + "/bin/gone.so (deleted)")});
        proc_.AddProcess({.pid = 300,
                          .comm = "\xff\xfeodd",
                          .exe = "",
                          .maps = line(0x1000, "r-xp", shared_) + line(0x5000, "r--p", alpha_) +
                                  line(0x50000, "r-xp", replaced_, replaced_.inode + 1000)});
        // Listed, but gone before its maps could be read.
        proc_.AddProcess({.pid = 400, .comm = "vanishing", .exe = ""});
        proc_.Use();
        ::unlink((proc_.Root() + "/400/maps").c_str());
    }

    TempDir files_{"drovik-cli"};
    // Google Test constructs a new fixture for every test, so a test may remove a process here
    // without the others noticing.
    FakeProc proc_;
    FixtureFile alpha_, shared_, kernel32_, user32_, font_, replaced_;
};

} // namespace

TEST_F(FakeMachine, ProcessesListsEveryRowInEachForm) {
    const Result text = RunCli({"processes"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("PID  PPID  THREADS  PRIORITY  NAME"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(alpha_.path), std::string::npos);

    const Result json = RunCli({"processes", "--format", "json"});
    ASSERT_EQ(json.status, 0);
    const auto rows = Json(json);
    EXPECT_EQ(Pids(rows), (std::set<std::int64_t>{100, 200, 300, 400}));
    EXPECT_EQ(rows[0]["name"], "alpha");
    EXPECT_EQ(rows[0]["path"], alpha_.path);
    EXPECT_EQ(rows[0]["ppid"], 1);
    // No program path: the name alone, and a null path; stray bytes replaced.
    EXPECT_EQ(rows[2]["name"], "\xef\xbf\xbd\xef\xbf\xbdodd");
    EXPECT_TRUE(rows[2]["path"].is_null());

    const Result csv = RunCli({"-f", "csv", "processes"});
    EXPECT_EQ(csv.out.substr(0, csv.out.find("\r\n")),
              "pid,ppid,threads,priority,name,path,unit,container");
}

TEST_F(FakeMachine, ModulesByPidAndByName) {
    // What process 200 maps has gone from its paths, and a fixture has no
    // copy of it in memory: the rows say nothing of either, once each.
    const std::string unread = "drovik-dllinfo: " + replaced_.path +
                               ": the loaded file cannot be read (it was replaced): the "
                               "process's copy is not there\n"
                               "drovik-dllinfo: " +
                               files_.Path().string() +
                               "/bin/gone.so: the loaded file cannot be read (it was deleted): "
                               "the process's copy is not there\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::set<std::int64_t> pids;
        std::string err;
    } const cases[] = {
        {{"100"}, 0, {100}, ""},
        {{"alpha"}, 0, {100, 200}, unread},                   // every process of that name
        {{"200", "alpha"}, 0, {100, 200}, unread},            // each once
        {{"Alpha"}, 2, {}, "Alpha: no process of that name"}, // Linux names keep their case
        {{"999"}, 2, {}, "999: no such process"},
        {{"99999999999999999999"}, 2, {}, "99999999999999999999: no such process"}, // digits: an ID
        {{"4294967396"}, 2, {}, "4294967396: no such process"}, // past 32 bits, not 100 again
        {{"00100"}, 0, {100}, ""},
        {{"ev\x1b]0;x\x07il"}, 2, {}, "ev\\x1b]0;x\\x07il: no process of that name"},
        {{"400"}, 2, {}, "400: the process ended"}, // gone between the list and its maps
        {{"vanishing"}, 1, {}, ""},                 // by name: simply nothing left
        {{"100", "999"}, 2, {100}, "999: no such process"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"modules", "--format", "json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = RunCli(args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(Pids(Json(r)), c.pids);
        if (c.err.empty() || c.err.starts_with("drovik-dllinfo: "))
            EXPECT_EQ(r.err, c.err);
        else
            EXPECT_EQ(r.err, "drovik-dllinfo: " + c.err + "\n");
    }
}

// verify reads every chosen process in one pass, and tells of one it cannot
// read as modules does: an error when asked for by number, nothing when found
// by name; the executable's link taken from the process list or not.
TEST_F(FakeMachine, VerifyTellsOfProcessesItCannotReadAsModulesDoes) {
    proc_.AddProcess({.pid = 500, .comm = "leaving", .exe = alpha_.path});
    ::unlink((proc_.Root() + "/500/maps").c_str());
    struct Case {
        std::vector<std::string> args;
        int status;
        std::set<std::int64_t> pids;
        std::string err;
    } const cases[] = {
        {{"100"}, 0, {100}, ""},
        {{"400"}, 2, {}, "drovik-dllinfo: 400: the process ended\n"},
        {{"500"}, 2, {}, "drovik-dllinfo: 500: the process ended\n"},
        {{"vanishing", "leaving"}, 1, {}, ""},
        {{"500", "100"}, 2, {100}, "drovik-dllinfo: 500: the process ended\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"verify", "--format", "json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = RunCli(args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(Pids(Json(r)), c.pids);
        EXPECT_EQ(r.err, c.err);
    }
    // Every process: those that cannot be read are simply not there.
    const Result all = RunCli({"verify", "--format", "json"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(Pids(Json(all)), (std::set<std::int64_t>{100, 200, 300}));
}

TEST_F(FakeMachine, ModulesTellKindVersionAndStaleness) {
    const Result r = RunCli({"modules", "-f", "json", "100", "200"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::pair<std::int64_t, std::string>, nlohmann::json> byPath;
    for (const auto& row : Json(r))
        byPath[{row["pid"].get<std::int64_t>(), row["path"].get<std::string>()}] = row;
    const auto at = [&](std::int64_t pid, const std::string& path) {
        const auto it = byPath.find({pid, path});
        return it == byPath.end() ? nlohmann::json() : it->second;
    };
    // The executable first, with its name.
    EXPECT_EQ(Json(r)[0]["path"], alpha_.path);
    EXPECT_EQ(Json(r)[0]["name"], "alpha");
    EXPECT_EQ(Json(r)[0]["process"], "alpha");
    EXPECT_EQ(at(100, alpha_.path)["kind"], "elf");
    EXPECT_EQ(at(100, alpha_.path)["mappings"], 2);
    EXPECT_TRUE(at(100, alpha_.path)["version"].is_null());
    EXPECT_EQ(at(100, shared_.path)["users"], 3); // 100, 200 and 300 map it
    // A Windows DLL mapped only for reading is a module; a font is not.
    EXPECT_EQ(at(100, kernel32_.path)["kind"], "pe");
    EXPECT_EQ(at(100, kernel32_.path)["version"], "5.1.3.4");
    EXPECT_EQ(at(100, kernel32_.path)["name"], "KERNEL32.dll");
    EXPECT_EQ(at(100, user32_.path)["kind"], "wine-builtin");
    EXPECT_EQ(at(100, user32_.path)["version"], "10.0.3.4");
    EXPECT_TRUE(at(100, font_.path).is_null());
    EXPECT_TRUE(at(100, alpha_.path)["stale"].is_null());
    EXPECT_EQ(at(200, replaced_.path)["stale"], "replaced");
    EXPECT_TRUE(at(200, replaced_.path)["kind"].is_null());
    EXPECT_TRUE(at(200, replaced_.path)["version"].is_null());
    EXPECT_EQ(at(200, files_.Path().string() + "/bin/gone.so")["stale"], "deleted");
    // Said once for the file, however many rows show it.
    const Result both = RunCli({"modules", "-f", "json", "200", "300"});
    EXPECT_EQ(std::count(both.err.begin(), both.err.end(), '\n'), 2) << both.err;
    EXPECT_NE(both.err.find(replaced_.path + ": the loaded file cannot be read (it was replaced)"),
              std::string::npos)
        << both.err;
}

TEST_F(FakeMachine, KindAndVersionAreReadThroughTheProcessesOwnRoot) {
    // A process in a container of its own: the path it maps is not in our
    // view, only under its root.
    const std::string container = files_.Path().string() + "/container";
    std::filesystem::create_directories(container + "/drovik-ctr");
    testsupport::WriteFile(container + "/drovik-ctr/tool.dll", PeWithVersion(0x00070000, "Ctr"));
    const FixtureFile inside = Identify(container + "/drovik-ctr/tool.dll");
    proc_.AddProcess(
        {.pid = 500,
         .comm = "tool",
         .exe = alpha_.path,
         .maps = FakeProc::MapsLine(0x1000, 0x2000, "r-xp", alpha_.dev, alpha_.inode, alpha_.path) +
                 // an image mapped only for reading, as Wine maps some
                 FakeProc::MapsLine(0x10000, 0x11000, "r--p", inside.dev, inside.inode,
                                    "/drovik-ctr/tool.dll")});
    ASSERT_EQ(::symlink(container.c_str(), (proc_.Root() + "/500/root").c_str()), 0);

    const Result r = RunCli({"modules", "-f", "json", "500"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto rows = Json(r);
    ASSERT_EQ(rows.size(), 2u) << r.out;
    EXPECT_EQ(rows[1]["path"], "/drovik-ctr/tool.dll");
    EXPECT_EQ(rows[1]["kind"], "pe");
    EXPECT_EQ(rows[1]["version"], "7.0.3.4");
    EXPECT_TRUE(rows[1]["stale"].is_null());
    EXPECT_EQ(Json(RunCli({"who-uses", "-f", "json", "TOOL.DLL"}))[0]["version"], "7.0.3.4");
}

TEST_F(FakeMachine, ProcessesAreNamedAndFoundByTheirProgramFile) {
    const std::string dir = files_.Path().string() + "/bin/";
    WriteText(dir + "mawk", "\x7f"
                            "ELF an interpreter");
    // Started through a link of another name; and one whose program file
    // was replaced after it started.
    proc_.AddProcess({.pid = 600,
                      .comm = "awk",
                      .exe = dir + "mawk",
                      .maps = FakeProc::MapsLine(0x1000, 0x2000, "r-xp", alpha_.dev, alpha_.inode,
                                                 alpha_.path)});
    proc_.AddProcess({.pid = 700,
                      .comm = "prog",
                      .exe = dir + "prog (deleted)",
                      .maps = FakeProc::MapsLine(0x1000, 0x2000, "r-xp", alpha_.dev, 999999,
                                                 dir + "prog (deleted)")});
    // A program file longer than the window program's record holds: the name
    // is still its file's, not the kernel's 15 bytes of it.
    const std::string deep = dir + std::string(300, 'd') + "/long-running-server";
    proc_.AddProcess({.pid = 800, .comm = "long-running-se", .exe = deep});
    std::map<std::int64_t, nlohmann::json> byPid;
    for (const auto& row : Json(RunCli({"processes", "-f", "json"})))
        byPid[row["pid"].get<std::int64_t>()] = row;
    EXPECT_EQ(byPid[800]["name"], "long-running-server");
    EXPECT_EQ(byPid[800]["path"], deep);
    EXPECT_EQ(byPid[600]["name"], "awk");
    EXPECT_EQ(byPid[600]["path"], dir + "mawk");
    EXPECT_EQ(byPid[700]["name"], "prog (deleted)");
    EXPECT_EQ(byPid[700]["path"], dir + "prog");
    EXPECT_EQ(byPid[100]["path"], alpha_.path);

    struct Case {
        std::string name;
        std::set<std::int64_t> pids;
    } const cases[] = {
        {"awk", {600}},        {"mawk", {600}}, {"prog", {700}}, {"prog (deleted)", {700}},
        {"alpha", {100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = RunCli({"modules", "-f", "json", c.name});
        EXPECT_NE(r.status, 2) << r.err;
        EXPECT_EQ(Pids(Json(r)), c.pids);
    }
}

TEST_F(FakeMachine, WhoUsesByPathAndByName) {
    const auto dataOnly = [](const std::string& what) {
        return "drovik-dllinfo: " + what + ": mapped only as data by 1 process (not a module)\n";
    };
    struct Case {
        std::vector<std::string> args;
        int status;
        std::set<std::int64_t> pids;
        std::string err;
    } const cases[] = {
        {{shared_.path}, 0, {100, 200, 300}, ""},
        {{"libshared.so"}, 0, {100, 200, 300}, ""},
        {{"LIBSHARED.SO"}, 1, {}, ""},    // an ELF name keeps its case
        {{"kernel32.DLL"}, 0, {100}, ""}, // a Windows DLL's does not
        {{kernel32_.path}, 0, {100}, ""},
        {{"user32.dll", "alpha"}, 0, {100, 200}, dataOnly("alpha")},
        // A module is code, or an image: what a process only reads is none.
        {{font_.path}, 1, {}, dataOnly(font_.path)},
        {{alpha_.path}, 0, {100, 200}, dataOnly(alpha_.path)},
        {{"nobody.dll"}, 1, {}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"who-uses", "-f", "json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = RunCli(args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(Pids(Json(r)), c.pids);
        EXPECT_EQ(r.err, c.err);
    }
    // Deleted, still loaded; no copy of it to read the version from.
    const Result gone = RunCli({"who-uses", "-f", "json", "gone.so"});
    EXPECT_EQ(Pids(Json(gone)), std::set<std::int64_t>{200});
    EXPECT_TRUE(Json(gone)[0]["version"].is_null());
    // The same file under another name of its own is still that file.
    const std::string link = files_.Path().string() + "/link.so";
    ASSERT_EQ(::symlink(shared_.path.c_str(), link.c_str()), 0);
    EXPECT_EQ(Pids(Json(RunCli({"who-uses", "-f", "json", link}))),
              (std::set<std::int64_t>{100, 200, 300}));

    const Result versioned = RunCli({"who-uses", "-f", "json", "KERNEL32.dll"});
    EXPECT_EQ(Json(versioned)[0]["version"], "5.1.3.4");
    EXPECT_EQ(Json(versioned)[0]["process"], "alpha");

    const Result missing = RunCli({"who-uses", files_.Path().string() + "/none.dll"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "drovik-dllinfo: " + files_.Path().string() +
                               "/none.dll: No such file or directory\n");
}

TEST_F(FakeMachine, StaleListsDeletedAndReplacedFiles) {
    const Result r = RunCli({"stale", "-f", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Json(r);
    ASSERT_EQ(rows.size(), 3u) << r.out;
    EXPECT_EQ(rows[0]["pid"], 200);
    EXPECT_EQ(rows[0]["path"], replaced_.path);
    EXPECT_EQ(rows[0]["state"], "replaced");
    EXPECT_EQ(rows[1]["path"], files_.Path().string() + "/bin/gone.so");
    EXPECT_EQ(rows[1]["state"], "deleted");
    EXPECT_EQ(rows[2]["pid"], 300);
    EXPECT_EQ(rows[2]["path"], replaced_.path);

    const Result text = RunCli({"stale"});
    EXPECT_NE(text.out.find("deleted"), std::string::npos);

    proc_.RemoveProcess(200);
    proc_.RemoveProcess(300);
    const Result none = RunCli({"stale"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "PID  PROCESS  PATH  STATE  UNIT\n");
}

namespace {

const std::string kContainerId =
    "4b825dc642cb6eb9a060e54bf8d69288fbee4904a0f1d1b9e3a1b6d2c9f0e8a7";

} // namespace

// Who each process belongs to ends every row about a process, in JSON and CSV;
// the text of processes and stale shows the unit last, no text the container,
// and a file verify reads from disk belongs to no one.
TEST_F(FakeMachine, EveryProcessRowEndsInItsUnitAndContainer) {
    proc_.WriteFile(100, "cgroup", "0::/system.slice/nginx.service\n");
    proc_.WriteFile(200, "cgroup",
                    "0::/system.slice/docker-" + kContainerId + ".scope\n");
    proc_.WriteFile(300, "cgroup", "0::/\n");
    const std::map<std::int64_t, std::pair<nlohmann::json, nlohmann::json>> owners{
        {100, {"nginx.service", nullptr}},
        {200, {"docker-" + kContainerId + ".scope", "docker://" + kContainerId}},
        {300, {nullptr, nullptr}}};
    struct Case {
        std::vector<std::string> args;
        std::string textHeader; // how its text's header starts and ends
        std::string textEnd;
    } const cases[] = {
        {{"processes"}, "PID  PPID", "PATH                              UNIT"},
        {{"modules", "100", "200", "300"}, "PID  PROCESS", "STALE"},
        {{"who-uses", shared_.path}, "PID  PROCESS", "VERSION"},
        {{"stale"}, "PID  PROCESS", "STATE     UNIT"},
        {{"verify", "100", "200", "300"}, "PID  PROCESS", "VOUCHED BY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-f", "json"});
        const Result json = RunCli(args);
        ASSERT_NE(json.status, 2) << json.err;
        const auto rows = Json(json);
        ASSERT_FALSE(rows.empty());
        for (const auto& row : rows) {
            const auto it = owners.find(row["pid"].get<std::int64_t>());
            if (it == owners.end())
                continue; // the vanishing process
            EXPECT_EQ(row["unit"], it->second.first) << row.dump();
            EXPECT_EQ(row["container"], it->second.second) << row.dump();
        }
        args.back() = "csv";
        const std::string csv = RunCli(args).out;
        const std::string header = csv.substr(0, csv.find("\r\n"));
        EXPECT_TRUE(header.ends_with(",unit,container")) << header;
        EXPECT_NE(csv.find(",docker-" + kContainerId + ".scope,docker://" + kContainerId +
                           "\r\n"),
                  std::string::npos)
            << csv;

        const std::string text = RunCli(c.args).out;
        const std::string head = text.substr(0, text.find('\n'));
        EXPECT_TRUE(head.starts_with(c.textHeader)) << head;
        EXPECT_TRUE(head.ends_with(c.textEnd)) << head;
        EXPECT_EQ(text.find("CONTAINER"), std::string::npos);
        EXPECT_EQ(text.find("docker://"), std::string::npos);
    }
    const auto onDisk = Json(RunCli({"verify", "-f", "json", shared_.path}));
    ASSERT_EQ(onDisk.size(), 1u);
    EXPECT_TRUE(onDisk[0]["unit"].is_null() && onDisk[0]["container"].is_null()) << onDisk.dump();
}

// stale --by-unit: what to restart, one row each. A unit's processes share a
// row and its files are told once; a process in a container is under its
// container; a user's unit is named under the user's manager; a process of no
// unit and no container stands alone; and what runs no stale code is not
// there, even in a unit that does.
TEST(CliStaleByUnit, OneRowForEachThingToRestart) {
    TempDir files("drovik-cli");
    const std::string lib = files.Path().string() + "/libold.so";
    const std::string other = files.Path().string() + "/libother.so";
    WriteText(lib, "\x7f" "ELF the new copy");
    WriteText(other, "\x7f" "ELF current");
    const FixtureFile current = Identify(other);
    const FixtureFile old = Identify(lib);
    // Mapped before an update put another file at the path.
    const std::string replaced =
        FakeProc::MapsLine(0x1000, 0x2000, "r-xp", old.dev, old.inode + 1000, lib);
    const std::string deleted = FakeProc::MapsLine(0x3000, 0x4000, "r-xp", old.dev, 4242,
                                                   files.Path().string() + "/libgone.so (deleted)");
    const std::string fine =
        FakeProc::MapsLine(0x5000, 0x6000, "r-xp", current.dev, current.inode, other);
    struct Member {
        int pid;
        const char* comm;
        std::string cgroup;
        std::string maps;
    } const members[] = {
        {10, "nginx", "0::/system.slice/nginx.service\n", replaced + fine},
        {11, "nginx", "0::/system.slice/nginx.service\n", replaced},
        {12, "nginx", "0::/system.slice/nginx.service\n", fine}, // nothing stale
        {20, "redis", "0::/system.slice/docker-" + kContainerId + ".scope\n", deleted},
        {30, "loner", "0::/\n", replaced},
        {40, "app",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app.service\n",
         replaced + deleted},
    };
    FakeProc proc;
    for (const Member& m : members)
        proc.AddProcess({.pid = m.pid, .comm = m.comm, .exe = "", .maps = m.maps, .cgroup = m.cgroup});
    proc.Use();

    const Result r = RunCli({"stale", "--by-unit", "-f", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string gone = files.Path().string() + "/libgone.so";
    const auto expected = nlohmann::json::parse(R"([
        {"unit": "nginx.service", "container": null, "pids": [10, 11],
         "processes": ["nginx", "nginx"], "files": ["LIB"]},
        {"unit": "user@1000.service/app.service", "container": null, "pids": [40],
         "processes": ["app"], "files": ["GONE", "LIB"]},
        {"unit": null, "container": "docker://ID", "pids": [20],
         "processes": ["redis"], "files": ["GONE"]},
        {"unit": null, "container": null, "pids": [30], "processes": ["loner"], "files": ["LIB"]}
    ])");
    std::string text = expected.dump();
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"LIB", lib},
                                   {"GONE", gone}, {"ID", kContainerId}})
        for (std::size_t at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, from.size(), to);
    EXPECT_EQ(Json(r), nlohmann::json::parse(text)) << r.out;

    const std::string csv = RunCli({"stale", "--by-unit", "-f", "csv"}).out;
    EXPECT_TRUE(csv.starts_with("unit,container,pids,processes,files\r\n"
                                "nginx.service,,\"10,11\",\"nginx,nginx\"," + lib + "\r\n"))
        << csv;
    const std::string shown = RunCli({"stale", "--by-unit"}).out;
    EXPECT_TRUE(shown.starts_with("UNIT  "));
    EXPECT_NE(shown.find("nginx.service                  "), std::string::npos) << shown;
    EXPECT_NE(shown.find("  10,11  "), std::string::npos) << shown;
    EXPECT_NE(shown.find("docker://" + kContainerId), std::string::npos) << shown;

    // Nothing stale: the header alone, and stale's status for nothing found.
    for (const int pid : {10, 11, 20, 30, 40})
        proc.RemoveProcess(pid);
    const Result none = RunCli({"stale", "--by-unit"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "UNIT  CONTAINER  PIDS  PROCESSES  FILES\n");
}

namespace {

// What a terminal would obey or break a line at, but the line ends: C0, DEL,
// and C1 as UTF-8.
bool HasControls(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b < 0x20 && b != '\n') || b == 0x7f ||
            (b == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f))
            return true;
    }
    return false;
}

} // namespace

// Another user names a program and a library so that listing them would
// colour root's terminal, set its title and forge a row: every command's text
// shows the names escaped, one row a line, as many rows as its JSON has.
TEST(CliHostileNames, NoCommandPassesControlCharactersToTheTerminal) {
    TempDir files("drovik-cli");
    const std::string dir = files.Path().string() + "/ev\x1b]0;title\x07il";
    std::filesystem::create_directories(dir);
    const std::string lib = dir + "/lib\x1b[31m\xc2\x9b.so";
    WriteText(lib, "\x7f" "ELF a library");
    const FixtureFile f = Identify(lib);
    FakeProc proc;
    proc.AddProcess({.pid = 700, .comm = "fake\nroot  1  sshd", .exe = "",
                     .maps = FakeProc::MapsLine(0x1000, 0x2000, "r-xp", f.dev, f.inode, lib) +
                             FakeProc::MapsLine(0x3000, 0x4000, "r-xp", f.dev, f.inode + 1,
                                                dir + "/gone\x1b[2J.so (deleted)")});
    proc.Use();

    const std::vector<std::vector<std::string>> commands{
        {"processes"}, {"modules", "700"}, {"who-uses", lib}, {"who-uses", "lib\x1b[31m\xc2\x9b.so"},
        {"stale"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front());
        const Result text = RunCli(command);
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_FALSE(HasControls(text.out)) << text.out;
        std::vector<std::string> json = command;
        json.insert(json.begin(), {"-f", "json"});
        EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'),
                  static_cast<std::ptrdiff_t>(Json(RunCli(json)).size()) + 1)
            << text.out;
        EXPECT_NE(text.out.find(command.front() == "who-uses" || command.front() == "processes"
                                    ? "fake\\x0aroot  1  sshd"
                                    : "ev\\x1b]0;title\\x07il"),
                  std::string::npos)
            << text.out;
    }
    EXPECT_NE(RunCli({"modules", "700"}).out.find("lib\\x1b[31m\\xc2\\x9b.so"), std::string::npos);
    EXPECT_NE(RunCli({"stale"}).out.find("gone\\x1b[2J.so"), std::string::npos);

    // The messages that quote such a name escape it too.
    const Result missing = RunCli({"who-uses", dir + "/none\n.so"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_FALSE(HasControls(missing.err)) << missing.err;
    EXPECT_NE(missing.err.find("none\\x0a.so: "), std::string::npos) << missing.err;
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
}

TEST(CliVersion, PrintsTheDialogsReportAndAllOfTheResourceAsJsonOrCsv) {
    TempDir dir("drovik-cli");
    std::filesystem::create_directories(dir.Path() / "버전-έκδοση");
    const std::string file = (dir.Path() / "버전-έκδοση" / "app.dll").string();
    testsupport::VersionInfo info;
    info.fixed->flags = 0x01; // debug
    // The tables and the list overlap only in part: 0412 is in both, 0407 is listed without a
    // table, and 0409 has a table but is not listed.
    info.stringTables = {{"041204B0", {{"CompanyName", "드로빅"}, {"Comments", "a, \"quoted\""}}},
                         {"040904B0", {{"CompanyName", "Drovik"}}}};
    info.translations = std::vector<std::uint32_t>{testsupport::Translation(0x0412, 0x04B0),
                                                   testsupport::Translation(0x0407, 0x04E4)};
    testsupport::PeSpec spec;
    spec.versions = {{0x0412, testsupport::VersionResource(info)}};
    testsupport::WriteFile(file, testsupport::BuildPe(spec).bytes);

    const Result text = RunCli({"version", file});
    EXPECT_EQ(text.status, 0) << text.err;
    // The report shows one language, the 0412 table, and nothing of the 0409 one. Strings that
    // table lacks print as "No", while the "Yes" for debug info comes from the flag and not from a
    // string.
    EXPECT_EQ(text.out, "[ Normal Attributes ]\n"
                        "  Company : 드로빅\n"
                        "\n"
                        "  File Description : No\n"
                        "  File Version : No\n"
                        "\n"
                        "  Internal Name : No\n"
                        "  Original Name : No\n"
                        "\n"
                        "  Legal Copyright : No\n"
                        "  Legal Trademarks : No\n"
                        "\n"
                        "  Product Description : No\n"
                        "  Product Name : No\n"
                        "  Product Version : No\n"
                        "\n"
                        "  Comments : a, \"quoted\"\n"
                        "\n"
                        "[ Module Attributes ]\n"
                        "  Debug info included : Yes\n"
                        "  Pre-release (beta) version : No\n"
                        "  Private Build : No\n"
                        "  Special Build : No\n");

    const auto json = nlohmann::json::parse(RunCli({"version", "--format", "json", file}).out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["path"], file);
    EXPECT_EQ(json[0]["fixed_file_info"]["file_version"], "1.2.3.4");
    EXPECT_EQ(json[0]["fixed_file_info"]["product_version"], "5.6.7.8");
    EXPECT_EQ(json[0]["fixed_file_info"]["flags"], nlohmann::json::array({"debug"}));
    EXPECT_EQ(json[0]["fixed_file_info"]["file_type"], 2);
    const auto& t = json[0]["translations"];
    // Two listed translations and one unlisted table; the indexes below depend on this count.
    ASSERT_EQ(t.size(), 3u);
    // Listed first, in the list's order (one without a table), then a table
    // the list leaves out.
    EXPECT_EQ(t[0]["language"], 0x0412);
    EXPECT_EQ(t[0]["code_page"], 0x04B0);
    EXPECT_EQ(t[0]["strings"]["CompanyName"], "드로빅");
    EXPECT_EQ(t[0]["strings"]["Comments"], "a, \"quoted\"");
    EXPECT_EQ(t[1]["language_hex"], "0407");
    // A listed language without a table has an empty object rather than null, so a script can go
    // through the strings of every entry alike.
    EXPECT_EQ(t[1]["strings"], nlohmann::json::object());
    EXPECT_EQ(t[2]["language"], 0x0409);
    EXPECT_EQ(t[2]["listed"], false);
    EXPECT_EQ(t[2]["strings"]["CompanyName"], "Drovik");

    const Result csv = RunCli({"version", "-f", "csv", file});
    // One record for each string, so 0407, which has none, does not appear at all. The language is
    // printed in hexadecimal but the code page in decimal: 0x04B0 is 1200. The field with a comma
    // and quotes is enclosed in quotes, with its own quotes doubled.
    EXPECT_EQ(csv.out, "path,language,code_page,name,value\r\n" + file + ",0412,1200,CompanyName,드로빅\r\n" +
                           file + ",0412,1200,Comments,\"a, \"\"quoted\"\"\"\r\n" + file +
                           ",0409,1200,CompanyName,Drovik\r\n");
}

// Some Mono assemblies end the lines of their copyright with CR LF: the text
// report keeps each of its lines one line, and the name over each report is
// escaped as the rest.
TEST(CliVersion, TheTextReportKeepsEachLineOneLine) {
    TempDir dir("drovik-cli");
    const std::string file = (dir.Path() / "mono\x1b[1m.dll").string();
    testsupport::VersionInfo info;
    info.stringTables = {{"040904B0", {{"LegalCopyright", "(c) Novell\r\n(c) Xamarin"},
                                       {"CompanyName", "\x1b]0;owned\x07"}}}};
    info.translations = std::vector<std::uint32_t>{testsupport::Translation(0x0409, 0x04B0)};
    testsupport::PeSpec spec;
    spec.versions = {{0x0409, testsupport::VersionResource(info)}};
    testsupport::WriteFile(file, testsupport::BuildPe(spec).bytes);

    const Result r = RunCli({"version", file, file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(HasControls(r.out)) << r.out;
    EXPECT_NE(r.out.find("\n  Legal Copyright : (c) Novell\\x0d\\x0a(c) Xamarin\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n  Company : \\x1b]0;owned\\x07\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("==> " + (dir.Path() / "mono\\x1b[1m.dll").string() + " <==\n"),
              std::string::npos)
        << r.out;
    // JSON keeps the value as it is.
    EXPECT_EQ(Json(RunCli({"version", "-f", "json", file}))[0]["translations"][0]["strings"]
                  ["LegalCopyright"],
              "(c) Novell\r\n(c) Xamarin");
}

// Each file that cannot be read says why, in the system's own words where
// ours have none; a read that fails is not a file without a version resource.
TEST(CliVersion, ReasonsAFileCannotBeRead) {
    TempDir dir("drovik-cli");
    const std::string loop = (dir.Path() / "loop").string();
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    const std::string tooLong = dir.Path().string() + "/" + std::string(5000, 'a');
    struct Case {
        std::string file;
        std::string reason;
    } const cases[] = {
        {loop, "cannot be opened: Too many levels of symbolic links"},
        {tooLong, "cannot be opened: File name too long"},
        {(dir.Path() / "none.dll").string(), "cannot be opened: no such file"},
        {dir.Path().string(), "cannot be opened: not a regular file"},
        // Opens, but the first read fails: address 0 is not mapped.
        {"/proc/self/mem", "read error: Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const Result r = RunCli({"version", c.file});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "drovik-dllinfo: " + c.file + ": " + c.reason + "\n");
        EXPECT_EQ(r.out, "");
    }
    if (::geteuid() != 0) {
        const std::string locked = (dir.Path() / "locked.dll").string();
        WriteText(locked, "MZ");
        ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
        EXPECT_EQ(RunCli({"version", locked}).err,
                  "drovik-dllinfo: " + locked + ": cannot be opened: no permission\n");
    }
}

// JSON and CSV list the strings as the queries find them: of two with one
// key the first, one stored as binary (Mono's resource writer stores them
// so, with a length in characters) as the wide query reads it; and a fixed
// part shorter than the structure is still given.
TEST(CliVersion, JsonAndCsvListStringsAsTheQueriesFindThem) {
    TempDir dir("drovik-cli");
    const std::string file = (dir.Path() / "mono.dll").string();
    testsupport::VersionInfo info;
    info.fixed->flags = 0x01;
    info.stringTables = {
        {"040904B0",
         {{"CompanyName", "Mono"}, {"FileVersion", "first"}, {"fileversion", "second"}}}};
    info.translations = std::vector<std::uint32_t>{testsupport::Translation(0x0409, 0x04B0)};
    auto tree = testsupport::VersionTree(info);
    tree.value.resize(48); // no dwFileDateMS, dwFileDateLS
    auto& company = tree.children[0].children[0].children[0];
    company.type = 0;
    company.valueLength = 5;
    testsupport::PeSpec spec;
    spec.versions = {{0x0409, testsupport::Encode(tree)}};
    testsupport::WriteFile(file, testsupport::BuildPe(spec).bytes);

    const auto json = nlohmann::json::parse(RunCli({"version", "-f", "json", file}).out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["fixed_file_info"]["file_version"], "1.2.3.4");
    EXPECT_EQ(json[0]["fixed_file_info"]["flags"], nlohmann::json::array({"debug"}));
    const auto& strings = json[0]["translations"][0]["strings"];
    EXPECT_EQ(strings, nlohmann::json({{"CompanyName", "Mono"}, {"FileVersion", "first"}}));

    const Result csv = RunCli({"version", "-f", "csv", file});
    EXPECT_EQ(csv.out, "path,language,code_page,name,value\r\n" + file +
                           ",0409,1200,CompanyName,Mono\r\n" + file +
                           ",0409,1200,FileVersion,first\r\n");
}

TEST(CliVersion, ExitStatusTellsNoResourceFromNoFile) {
    TempDir dir("drovik-cli");
    const std::string plain = (dir.Path() / "plain.txt").string();
    WriteText(plain, "no program at all");
    const std::string missing = (dir.Path() / "missing.dll").string();

    // The file can be read but holds no resource, which gives status 1; a file that cannot be
    // opened gives 2.
    const Result none = RunCli({"version", plain});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "drovik-dllinfo: " + plain + ": no version resource\n");
    // The report still says what the dialog says of such a file.
    EXPECT_EQ(none.out, "\n\n   This file Infomation is not fount!!!\n");
    // The file still gets its entry in the array, with null where the fixed part would be.
    EXPECT_EQ(nlohmann::json::parse(RunCli({"version", "-f", "json", plain}).out)[0]["fixed_file_info"],
              nullptr);

    // The two files alone would give 2 and 1, and the worse status is the one returned. The
    // message is searched for rather than compared whole because the other file has its own line
    // on the error stream.
    const Result gone = RunCli({"version", missing, plain});
    EXPECT_EQ(gone.status, 2);
    EXPECT_NE(gone.err.find(missing + ": cannot be opened: no such file\n"), std::string::npos)
        << gone.err;
    // Neither a folder nor a FIFO is a file to read; the FIFO must not block.
    const std::string fifo = (dir.Path() / "pipe").string();
    // Nothing ever opens the other end, so an ordinary open for reading would wait forever and
    // hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& odd : {dir.Path().string(), fifo}) {
        const Result r = RunCli({"version", odd});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "drovik-dllinfo: " + odd + ": cannot be opened: not a regular file\n");
    }
    // The files that could be read are still reported, each under its name.
    EXPECT_NE(gone.out.find("==> " + plain + " <=="), std::string::npos);
}

TEST(CliUsage, HelpVersionAndMistakes) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string inOut;
        std::string inErr;
    } const cases[] = {
        {{"--help"}, 0, "Usage: drovik-dllinfo", ""},
        {{"--help"}, 0, "See drovik-dllinfo(1)", ""},
        {{"who-uses", "--help"}, 0, "file", ""},
        {{"--version"}, 0, "drovik-dllinfo ", ""},
    };
    for (const Case& c : cases) {
        const Result r = RunCli(c.args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.out.find(c.inOut), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // Each command's own summary names the option every command takes.
    for (const char* command : {"processes", "modules", "who-uses", "version", "stale"}) {
        const Result r = RunCli({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_NE(r.out.find("--format"), std::string::npos) << command << ":\n" << r.out;
    }
}

// A usage error is one line that names what was wrong, under the program's
// name, then where to read more; nothing goes to standard output.
TEST(CliUsage, EachMistakeIsNamed) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } const cases[] = {
        {{}, "no command given (processes, modules, who-uses, version, stale, verify or metrics)"},
        {{"bogus"}, "bogus: unknown command (processes, modules, who-uses, version, stale, verify or metrics)"},
        {{"-f", "json", "bogus"}, "bogus: unknown command (processes, modules, who-uses, version, stale, verify or metrics)"},
        {{"--", "bogus"}, "bogus: unknown command (processes, modules, who-uses, version, stale, verify or metrics)"},
        {{"modules", "-x"}, "-x: unknown option"},
        {{"--bogus", "processes"}, "--bogus: unknown option"},
        {{"processes", "extra"}, "extra: processes takes no such argument"},
        {{"-f", "json", "processes", "-f", "csv"}, "--format: given more than once"},
        {{"--format=", "processes"}, "--format: no form given (text, json or csv)"},
        {{"processes", "--format"}, "--format: no form given (text, json or csv)"},
        {{"--format", "xml", "processes"}, "--format: xml: no such form (text, json or csv)"},
        {{"modules"}, "modules: no process given (a process ID or name)"},
        {{"who-uses"}, "who-uses: no file given (a path or a file name)"},
        {{"version"}, "version: no file given"},
        {{"bogus\x1b[2J"}, "bogus\\x1b[2J: unknown command (processes, modules, who-uses, version, stale, verify or metrics)"},
    };
    for (const Case& c : cases) {
        const Result r = RunCli(c.args);
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "drovik-dllinfo: " + c.message);
        EXPECT_NE(r.err.find("--help' for more information.\n"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
}

// "--" ends the options, before the command as well as after it.
TEST_F(FakeMachine, DoubleDashEndsTheOptions) {
    const std::string dashed = files_.Path().string() + "/-dashed.so";
    WriteText(dashed, "\x7f" "ELF");
    struct Case {
        std::vector<std::string> args;
        int status;
    } const cases[] = {
        {{"-f", "json", "--", "processes"}, 0},
        {{"-f", "json", "--", "modules", "100"}, 0},
        {{"-f", "json", "who-uses", "--", "-dashed.so"}, 1},
        {{"-f", "json", "version", "--", dashed}, 1},
    };
    for (const Case& c : cases) {
        const Result r = RunCli(c.args);
        SCOPED_TRACE(c.args[3]);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(nlohmann::json::accept(r.out)) << r.out;
    }
    EXPECT_EQ(RunCli({"-f", "json", "version", "--", dashed}).err,
              "drovik-dllinfo: " + dashed + ": no version resource\n");
}

namespace {

// A child of this test that maps a file as code and waits to be killed.
class MappingChild : public testsupport::ForkedChild {
public:
    explicit MappingChild(const std::string& path) : ForkedChild(testsupport::MapAsCode(path)) {}
};

std::uint32_t Get32(const testsupport::Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::to_integer<std::uint32_t>(b.at(at + static_cast<std::size_t>(i)));
    return v;
}

// A child that loads a PE file as Wine loads one whose sections it must copy:
// the file's first page mapped read-only at the image's base, each section
// copied to its RVA in memory of the child's own, and nothing executable.
class ImageChild : public testsupport::ForkedChild {
public:
    ImageChild(const std::string& path, const testsupport::Bytes& file)
        : ForkedChild([&path, &file] {
              const std::uint32_t pe = Get32(file, 0x3c);
              const std::uint32_t sections = Get32(file, pe + 4) >> 16;
              const std::uint32_t optional = pe + 24;
              const std::uint32_t table = optional + (Get32(file, pe + 20) & 0xffff);
              const std::size_t imageSize = Get32(file, optional + 56);
              auto* base = static_cast<std::byte*>(::mmap(
                  nullptr, imageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
              if (base == MAP_FAILED)
                  return false;
              for (std::uint32_t i = 0; i < sections; ++i) {
                  const std::uint32_t at = table + i * 40;
                  const std::uint32_t rva = Get32(file, at + 12);
                  const std::uint32_t rawSize = Get32(file, at + 16);
                  const std::uint32_t raw = Get32(file, at + 20);
                  std::memcpy(base + rva, file.data() + raw, rawSize);
              }
              const int fd = ::open(path.c_str(), O_RDONLY);
              return fd >= 0 &&
                     ::mmap(base, 4096, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == base &&
                     ::mprotect(base + 4096, imageSize - 4096, PROT_READ) == 0;
          }) {}
};

// The modules row of a file in a process, or null.
nlohmann::json ModuleRow(pid_t pid, const std::string& path) {
    for (const auto& row : Json(RunCli({"modules", "-f", "json", std::to_string(pid)})))
        if (row["path"] == path)
            return row;
    return nullptr;
}

// The stale state of a file in a process, or "not listed".
std::string StaleState(pid_t pid, const std::string& path) {
    for (const auto& row : Json(RunCli({"stale", "-f", "json"})))
        if (row["pid"] == pid && row["path"] == path)
            return row["state"].get<std::string>();
    return "not listed";
}

// A child maps an image read-only, its file is replaced by something that is
// no image, and the row must stay, with what was loaded. Its section data
// lies past the first page, so only the image as laid out in memory has it.
// The report: the row's kind, version and stale state and the stale state.
std::string ReplacedReadOnlyImage(const std::filesystem::path& dir) {
    const std::string dll = (dir / "readonly.dll").string();
    const testsupport::Bytes file = PeWithVersion(0x00060000, "Drovik", 0x2000);
    testsupport::WriteFile(dll, file);
    ImageChild child(dll, file);
    if (child.Pid() <= 0)
        return "no child";
    const nlohmann::json before = ModuleRow(child.Pid(), dll);
    WriteText(dll + ".new", "no image at all");
    if (std::rename((dll + ".new").c_str(), dll.c_str()) != 0)
        return "not replaced";
    const nlohmann::json after = ModuleRow(child.Pid(), dll);
    return before.dump() == "null" || after.dump() == "null"
               ? "row missing: " + before.dump() + " / " + after.dump()
               : after["kind"].dump() + " " + after["version"].dump() + " " +
                     after["stale"].dump() + " " + StaleState(child.Pid(), dll);
}

// Runs work in a child that has given up root (when it had it) for the
// unprivileged "nobody", and gives back in report what work reported.
void AsNobody(const std::function<std::string()>& work, std::string& report) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
        // Changing user made this process undumpable, which would hide its
        // child's maps from it.
        ::prctl(PR_SET_DUMPABLE, 1);
        const std::string text = work();
        (void)!::write(pipeFds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    report.clear();
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        report.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not drop root";
}

} // namespace

TEST(CliRealProcesses, AReadOnlyImageStaysAModuleWhenItsFileIsReplaced) {
    sysinfo::SetProcRoot("/proc");
    const std::string expected = "\"pe\" \"6.0.3.4\" \"replaced\" replaced";
    {
        // As root: the kernel's handle on the mapping gives the old file.
        TempDir dir("drovik-cli");
        EXPECT_EQ(ReplacedReadOnlyImage(dir.Path()), expected);
    }
    // As a user, who may not take that handle: the image in the process's memory.
    TempDir dir("drovik-cli");
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    std::string report;
    ASSERT_NO_FATAL_FAILURE(
        AsNobody([&dir] { return ReplacedReadOnlyImage(dir.Path()); }, report));
    EXPECT_EQ(report, expected);
}

TEST(CliRealProcesses, AChildMappingADllIsFoundAndItsReplacementSeen) {
    sysinfo::SetProcRoot("/proc");
    TempDir dir("drovik-cli");
    const std::string dll = (dir.Path() / "드로빅.dll").string();
    testsupport::WriteFile(dll, PeWithVersion(0x00030000, "Drovik"));
    MappingChild child(dll);
    ASSERT_GT(child.Pid(), 0);
    const std::int64_t pid = child.Pid();

    for (const std::string& query : {dll, std::string("드로빅.DLL")}) {
        const Result r = RunCli({"who-uses", "-f", "json", query});
        SCOPED_TRACE(query);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Pids(Json(r)), std::set<std::int64_t>{pid});
        EXPECT_EQ(Json(r)[0]["version"], "3.0.3.4");
    }
    const Result modules = RunCli({"modules", "-f", "json", std::to_string(pid)});
    ASSERT_EQ(modules.status, 0) << modules.err;
    bool listed = false;
    for (const auto& row : Json(modules))
        if (row["path"] == dll) {
            listed = true;
            EXPECT_EQ(row["kind"], "pe");
            EXPECT_TRUE(row["stale"].is_null());
        }
    EXPECT_TRUE(listed) << modules.out;

    const auto staleOf = [&] {
        for (const auto& row : Json(RunCli({"stale", "-f", "json"})))
            if (row["pid"] == pid && row["path"] == dll)
                return row["state"].get<std::string>();
        return std::string("not listed");
    };
    EXPECT_EQ(staleOf(), "not listed");
    // An update writes the new file beside the old and renames it over.
    const std::string update = dll + ".new";
    testsupport::WriteFile(update, PeWithVersion(0x00040000, "Drovik"));
    ASSERT_EQ(std::rename(update.c_str(), dll.c_str()), 0);
    const auto stateInModules = [&] {
        for (const auto& row : Json(RunCli({"modules", "-f", "json", std::to_string(pid)})))
            if (row["path"] == dll)
                return row["stale"].is_null() ? std::string("current")
                                              : row["stale"].get<std::string>();
        return std::string("not listed");
    };
    EXPECT_EQ(stateInModules(), "replaced");
    EXPECT_EQ(staleOf(), "replaced");
    // What is told of the file is what was loaded, not the new copy.
    const auto versionsOf = [&] {
        std::set<std::string> seen;
        for (const auto& row : Json(RunCli({"modules", "-f", "json", std::to_string(pid)})))
            if (row["path"] == dll)
                seen.insert(row["kind"].dump() + " " + row["version"].dump());
        for (const auto& row : Json(RunCli({"who-uses", "-f", "json", "드로빅.dll"})))
            seen.insert(row["version"].dump());
        return seen;
    };
    EXPECT_EQ(versionsOf(), (std::set<std::string>{"\"pe\" \"3.0.3.4\"", "\"3.0.3.4\""}));
    ASSERT_EQ(std::remove(dll.c_str()), 0);
    EXPECT_EQ(stateInModules(), "deleted");
    EXPECT_EQ(staleOf(), "deleted");
    EXPECT_EQ(versionsOf(), (std::set<std::string>{"\"pe\" \"3.0.3.4\"", "\"3.0.3.4\""}));
}

namespace {

// A service unit's cgroup of the test's own under system.slice, in each
// hierarchy that could tell a process's unit (the unified one and systemd's
// named one, whichever the machine mounts), removed again with every slice
// made for it. Root only; Made() is false without.
class ScratchUnit {
public:
    explicit ScratchUnit(const std::string& unit) {
        std::ifstream mounts("/proc/self/mounts");
        for (std::string device, dir, type, options, rest;
             mounts >> device >> dir >> type >> options && std::getline(mounts, rest);) {
            if (type != "cgroup2" && !(type == "cgroup" && ("," + options + ",").find(
                                                                  ",name=systemd,") !=
                                                              std::string::npos))
                continue;
            Group group{dir, false, dir + "/system.slice/" + unit};
            group.madeSlice = ::mkdir((dir + "/system.slice").c_str(), 0755) == 0;
            if (::mkdir(group.unit.c_str(), 0755) != 0) {
                if (group.madeSlice)
                    ::rmdir((dir + "/system.slice").c_str());
                continue;
            }
            groups_.push_back(group);
        }
    }
    ~ScratchUnit() {
        for (const Group& g : groups_) {
            // What is still inside goes back to the root, so that the folder can go.
            std::ifstream in(g.unit + "/cgroup.procs");
            for (std::string pid; in >> pid;)
                std::ofstream(g.root + "/cgroup.procs") << pid << "\n";
            ::rmdir(g.unit.c_str());
            if (g.madeSlice)
                ::rmdir((g.root + "/system.slice").c_str());
        }
    }
    ScratchUnit(const ScratchUnit&) = delete;
    ScratchUnit& operator=(const ScratchUnit&) = delete;

    bool Made() const { return !groups_.empty(); }
    // Moves the process into the unit in every hierarchy; false if any refused.
    bool Move(pid_t pid) const {
        bool ok = Made();
        for (const Group& g : groups_) {
            std::ofstream out(g.unit + "/cgroup.procs");
            out << pid << "\n";
            out.flush();
            ok = ok && out.good();
        }
        return ok;
    }

private:
    struct Group {
        std::string root;
        bool madeSlice = false;
        std::string unit;
    };
    std::vector<Group> groups_;
};

} // namespace

// What to restart on the machine itself: a child of the test's own, moved
// into a unit the test makes, is named under that unit once a library it
// loaded is replaced.
TEST(CliRealProcesses, StaleByUnitNamesTheUnitOfAChildRunningOldCode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a cgroup needs root; the fixture tests of stale --by-unit ran";
    sysinfo::SetProcRoot("/proc");
    TempDir dir("drovik-cli");
    const std::string lib = (dir.Path() / "libdrovik-unit.so").string();
    WriteText(lib, "\x7f" "ELF the copy that is loaded");
    MappingChild child(lib);
    ASSERT_GT(child.Pid(), 0);
    const std::string unit = "drovik-test-" + std::to_string(::getpid()) + ".service";
    const ScratchUnit cgroup(unit);
    if (!cgroup.Made())
        GTEST_SKIP() << "no cgroup hierarchy here lets a folder be made";
    ASSERT_TRUE(cgroup.Move(child.Pid()));

    const auto rowOfUnit = [&] {
        for (const auto& row : Json(RunCli({"stale", "--by-unit", "-f", "json"})))
            if (row["unit"] == unit)
                return row;
        return nlohmann::json();
    };
    EXPECT_TRUE(rowOfUnit().is_null()) << "nothing it runs is stale yet";
    // An update writes the new file beside the old and renames it over.
    WriteText(lib + ".new", "\x7f" "ELF the new copy");
    ASSERT_EQ(std::rename((lib + ".new").c_str(), lib.c_str()), 0);
    const nlohmann::json row = rowOfUnit();
    ASSERT_FALSE(row.is_null());
    EXPECT_EQ(row["pids"], nlohmann::json::array({child.Pid()}));
    EXPECT_EQ(row["files"], nlohmann::json::array({lib}));
    EXPECT_TRUE(row["container"].is_null());
    // The file's own row says the same.
    bool listed = false;
    for (const auto& stale : Json(RunCli({"stale", "-f", "json"})))
        if (stale["pid"] == child.Pid() && stale["path"] == lib) {
            listed = true;
            EXPECT_EQ(stale["unit"], unit);
        }
    EXPECT_TRUE(listed);
}

TEST(CliRealProcesses, ProcessesOfOtherUsersAreLeftOutAndCounted) {
    sysinfo::SetProcRoot("/proc");
    // As root every maps file can be read: the question is asked by a child
    // that has given up root for the unprivileged "nobody".
    std::string report;
    ASSERT_NO_FATAL_FAILURE(AsNobody(
        [] {
            const Result r = RunCli({"who-uses", "-f", "json", "libc.so.6"});
            return std::to_string(r.status) + "\n" + r.err;
        },
        report));
    // PID 1 belongs to root: at least it is left out, in one line that says
    // how many and why; the child itself uses the C library and is found.
    EXPECT_EQ(report.substr(0, 2), "0\n") << report;
    EXPECT_NE(report.find("drovik-dllinfo: "), std::string::npos) << report;
    EXPECT_NE(report.find(" left out: permission denied"), std::string::npos) << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2) << report;
}

namespace {

// The built program run with its standard output on fd (and SIGPIPE ignored
// when asked), its standard error collected: what a shell's redirection or a
// pipeline gives it.
Result RunProgramWithOutput(int outFd, bool ignorePipeSignal, const std::vector<std::string>& args) {
    int errPipe[2];
    EXPECT_EQ(::pipe(errPipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(outFd, 1);
        ::dup2(errPipe[1], 2);
        ::close(errPipe[0]);
        if (ignorePipeSignal)
            ::signal(SIGPIPE, SIG_IGN); // kept across exec, as a shell or a service leaves it
        std::vector<char*> argv{const_cast<char*>(DROVIK_CLI_PROGRAM)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(DROVIK_CLI_PROGRAM, argv.data());
        ::_exit(127);
    }
    ::close(errPipe[1]);
    Result r;
    char buf[512];
    for (ssize_t n; (n = ::read(errPipe[0], buf, sizeof buf)) > 0;)
        r.err.append(buf, static_cast<std::size_t>(n));
    ::close(errPipe[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

} // namespace

// A report that did not reach its file or its reader is no success.
TEST(CliProgram, AFailureToWriteTheOutputIsAnError) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    int closed[2];
    ASSERT_EQ(::pipe2(closed, O_CLOEXEC), 0);
    ::close(closed[0]); // nobody reads

    struct Case {
        int fd;
        std::vector<std::string> args;
        int status;
        std::string err;
    } const cases[] = {
        {null, {"--version"}, 0, ""},
        {null, {"processes"}, 0, ""},
        {full, {"--version"}, 2, "drovik-dllinfo: standard output: No space left on device\n"},
        {full, {"processes"}, 2, "drovik-dllinfo: standard output: No space left on device\n"},
        {full, {"-f", "json", "processes"}, 2, "drovik-dllinfo: standard output: No space left on device\n"},
        {closed[1], {"processes"}, 2, "drovik-dllinfo: standard output: Broken pipe\n"},
        {closed[1], {"--help"}, 2, "drovik-dllinfo: standard output: Broken pipe\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + (c.fd == full ? " > /dev/full" : c.fd == null ? " > /dev/null" : " | closed"));
        const Result r = RunProgramWithOutput(c.fd, true, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Other messages (processes left out) may come first; ours is the last line.
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), c.err.size())), c.err) << r.err;
        if (c.err.empty()) {
            EXPECT_EQ(r.err.find("standard output"), std::string::npos) << r.err;
        }
    }
    ::close(full);
    ::close(null);
    ::close(closed[1]);
}
