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
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/mman.h>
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

std::set<std::int64_t> Pids(const nlohmann::json& rows) {
    std::set<std::int64_t> pids;
    for (const auto& row : rows)
        pids.insert(row["pid"].get<std::int64_t>());
    return pids;
}

testsupport::Bytes PeWithVersion(std::uint32_t fileVersionMS, const std::string& company) {
    testsupport::VersionInfo info;
    info.fixed->fileVersionMS = fileVersionMS;
    info.stringTables = {{"041204B0", {{"CompanyName", company}, {"FileVersion", "1.2"}}}};
    info.translations = std::vector<std::uint32_t>{testsupport::Translation(0x0412, 0x04B0)};
    testsupport::PeSpec spec;
    spec.versions = {{0x0412, testsupport::VersionResource(info)}};
    return testsupport::BuildPe(spec).bytes;
}

void WriteText(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file of the fixture with its identity, for maps lines that name it.
struct FixtureFile {
    std::string path;
    std::string dev; // as maps prints it
    std::uint64_t inode = 0;
};

FixtureFile Identify(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    char dev[32];
    std::snprintf(dev, sizeof dev, "%02x:%02x", major(st.st_dev), minor(st.st_dev));
    return {path, dev, st.st_ino};
}

// A machine's worth of processes: two of one name, Wine's kind of DLLs, a
// deleted and a replaced library, a Korean folder, a name that is not UTF-8.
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
        WriteText(dir + "/bin/replaced.so", "\x7f" "ELF the new copy");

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
        proc_.AddProcess({.pid = 300, .comm = "\xff\xfeodd", .exe = "",
                          .maps = line(0x1000, "r-xp", shared_)});
        // Listed, but gone before its maps could be read.
        proc_.AddProcess({.pid = 400, .comm = "vanishing", .exe = ""});
        proc_.Use();
        ::unlink((proc_.Root() + "/400/maps").c_str());
    }

    TempDir files_{"drovik-cli"};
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
    EXPECT_EQ(csv.out.substr(0, csv.out.find("\r\n")), "pid,ppid,threads,priority,name,path");
}

TEST_F(FakeMachine, ModulesByPidAndByName) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::set<std::int64_t> pids;
        std::string err;
    } const cases[] = {
        {{"100"}, 0, {100}, ""},
        {{"alpha"}, 0, {100, 200}, ""},            // every process of that name
        {{"200", "alpha"}, 0, {100, 200}, ""},     // each once
        {{"Alpha"}, 2, {}, "Alpha: no process of that name"}, // Linux names keep their case
        {{"999"}, 2, {}, "999: no such process"},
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
        if (c.err.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_EQ(r.err, "drovik-dllinfo: " + c.err + "\n");
    }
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
    EXPECT_EQ(at(200, files_.Path().string() + "/bin/gone.so")["stale"], "deleted");
}

TEST_F(FakeMachine, WhoUsesByPathAndByName) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::set<std::int64_t> pids;
    } const cases[] = {
        {{shared_.path}, 0, {100, 200, 300}},
        {{"libshared.so"}, 0, {100, 200, 300}},
        {{"LIBSHARED.SO"}, 1, {}},           // an ELF name keeps its case
        {{"kernel32.DLL"}, 0, {100}},        // a Windows DLL's does not
        {{kernel32_.path}, 0, {100}},
        {{"gone.so"}, 0, {200}},             // deleted, still loaded
        {{"user32.dll", "alpha"}, 0, {100, 200}},
        {{font_.path}, 0, {100}},            // a path asks about that file, whatever it is
        {{"nobody.dll"}, 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"who-uses", "-f", "json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = RunCli(args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(Pids(Json(r)), c.pids);
        EXPECT_EQ(r.err, "");
    }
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
    ASSERT_EQ(rows.size(), 2u) << r.out;
    EXPECT_EQ(rows[0]["pid"], 200);
    EXPECT_EQ(rows[0]["path"], replaced_.path);
    EXPECT_EQ(rows[0]["state"], "replaced");
    EXPECT_EQ(rows[1]["path"], files_.Path().string() + "/bin/gone.so");
    EXPECT_EQ(rows[1]["state"], "deleted");

    const Result text = RunCli({"stale"});
    EXPECT_NE(text.out.find("deleted"), std::string::npos);

    proc_.RemoveProcess(200);
    const Result none = RunCli({"stale"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "PID  PROCESS  PATH  STATE\n");
}

TEST(CliVersion, PrintsTheDialogsReportAndAllOfTheResourceAsJsonOrCsv) {
    TempDir dir("drovik-cli");
    std::filesystem::create_directories(dir.Path() / "버전-έκδοση");
    const std::string file = (dir.Path() / "버전-έκδοση" / "app.dll").string();
    testsupport::VersionInfo info;
    info.fixed->flags = 0x01; // debug
    info.stringTables = {{"041204B0", {{"CompanyName", "드로빅"}, {"Comments", "a, \"quoted\""}}},
                         {"040904B0", {{"CompanyName", "Drovik"}}}};
    info.translations = std::vector<std::uint32_t>{testsupport::Translation(0x0412, 0x04B0),
                                                   testsupport::Translation(0x0407, 0x04E4)};
    testsupport::PeSpec spec;
    spec.versions = {{0x0412, testsupport::VersionResource(info)}};
    testsupport::WriteFile(file, testsupport::BuildPe(spec).bytes);

    const Result text = RunCli({"version", file});
    EXPECT_EQ(text.status, 0) << text.err;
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
    ASSERT_EQ(t.size(), 3u);
    // Listed first, in the list's order (one without a table), then a table
    // the list leaves out.
    EXPECT_EQ(t[0]["language"], 0x0412);
    EXPECT_EQ(t[0]["code_page"], 0x04B0);
    EXPECT_EQ(t[0]["strings"]["CompanyName"], "드로빅");
    EXPECT_EQ(t[0]["strings"]["Comments"], "a, \"quoted\"");
    EXPECT_EQ(t[1]["language_hex"], "0407");
    EXPECT_EQ(t[1]["strings"], nlohmann::json::object());
    EXPECT_EQ(t[2]["language"], 0x0409);
    EXPECT_EQ(t[2]["listed"], false);
    EXPECT_EQ(t[2]["strings"]["CompanyName"], "Drovik");

    const Result csv = RunCli({"version", "-f", "csv", file});
    EXPECT_EQ(csv.out, "path,language,code_page,name,value\r\n" + file + ",0412,1200,CompanyName,드로빅\r\n" +
                           file + ",0412,1200,Comments,\"a, \"\"quoted\"\"\"\r\n" + file +
                           ",0409,1200,CompanyName,Drovik\r\n");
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

    const Result none = RunCli({"version", plain});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "drovik-dllinfo: " + plain + ": no version resource\n");
    // The report still says what the dialog says of such a file.
    EXPECT_EQ(none.out, "\n\n   This file Infomation is not fount!!!\n");
    EXPECT_EQ(nlohmann::json::parse(RunCli({"version", "-f", "json", plain}).out)[0]["fixed_file_info"],
              nullptr);

    const Result gone = RunCli({"version", missing, plain});
    EXPECT_EQ(gone.status, 2);
    EXPECT_NE(gone.err.find(missing + ": cannot be opened: no such file\n"), std::string::npos)
        << gone.err;
    // Neither a folder nor a FIFO is a file to read; the FIFO must not block.
    const std::string fifo = (dir.Path() / "pipe").string();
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
        {{"who-uses", "--help"}, 0, "file", ""},
        {{"--version"}, 0, "drovik-dllinfo ", ""},
        {{}, 2, "", "A subcommand is required"},
        {{"modules"}, 2, "", "process is required"},
        {{"--format", "xml", "processes"}, 2, "", "xml"},
        {{"bogus"}, 2, "", ""},
    };
    for (const Case& c : cases) {
        const Result r = RunCli(c.args);
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.out.find(c.inOut), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    }
}

namespace {

// A child of this test that maps a file as code and waits to be killed.
class MappingChild : public testsupport::ForkedChild {
public:
    explicit MappingChild(const std::string& path)
        : ForkedChild([&path] {
              FILE* f = std::fopen(path.c_str(), "rb");
              return f != nullptr && ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE,
                                            ::fileno(f), 0) != MAP_FAILED;
          }) {}
};

} // namespace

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
    ASSERT_EQ(std::remove(dll.c_str()), 0);
    EXPECT_EQ(stateInModules(), "deleted");
    EXPECT_EQ(staleOf(), "deleted");
}

TEST(CliRealProcesses, ProcessesOfOtherUsersAreLeftOutAndCounted) {
    sysinfo::SetProcRoot("/proc");
    // As root every maps file can be read: the question is asked by a child
    // that has given up root for the unprivileged "nobody".
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
        const Result r = RunCli({"who-uses", "-f", "json", "libc.so.6"});
        const std::string report = std::to_string(r.status) + "\n" + r.err;
        (void)!::write(pipeFds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        report.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not drop root";
    // PID 1 belongs to root: at least it is left out, in one line that says
    // how many and why; the child itself uses the C library and is found.
    EXPECT_EQ(report.substr(0, 2), "0\n") << report;
    EXPECT_NE(report.find("drovik-dllinfo: "), std::string::npos) << report;
    EXPECT_NE(report.find(" left out: permission denied"), std::string::npos) << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2) << report;
}
