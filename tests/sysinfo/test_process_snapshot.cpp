// Process rows read from fake /proc trees.

#include "support/fake_proc.h"
#include "sysinfo/procroot.h"
#include "sysinfo/toolhelp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

using namespace sysinfo;
using testsupport::FakeProc;
using testsupport::FakeProcess;

namespace {

struct Row {
    PROCESSENTRY32 entry;
    std::uint64_t start;
};

// The whole walk of a process snapshot, keyed by PID.
std::map<DWORD, Row> Snapshot() {
    std::map<DWORD, Row> rows;
    const HANDLE h = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    for (BOOL ok = Process32First(h, &pe); ok; ok = Process32Next(h, &pe)) {
        EXPECT_TRUE(rows.emplace(pe.th32ProcessID, Row{pe, Process32StartTime(h)}).second)
            << "PID listed twice: " << pe.th32ProcessID;
    }
    EXPECT_EQ(CloseHandle(h), 1);
    return rows;
}

} // namespace

TEST(sysinfoProcessRows, FieldsAndNames) {
    // "/opt/hhh.../sleep" of the given length in bytes.
    const auto pathOf = [](std::size_t length) {
        return "/opt/" + std::string(length - 11, 'h') + "/sleep";
    };
    struct Case {
        FakeProcess p;
        std::string shown; // szExeFile
    };
    const std::vector<Case> cases = {
        {{.comm = "bash", .exe = "/usr/bin/bash"}, "/usr/bin/bash"},
        {{.comm = "my app", .exe = "/opt/my app/my app"}, "/opt/my app/my app"},
        {{.comm = "a) (b", .exe = "/opt/a) (b"}, "/opt/a) (b"},
        {{.comm = "two\nlines", .exe = "/opt/two\nlines"}, "/opt/two\nlines"},
        {{.comm = "caf\xe9\xff", .exe = "/srv/caf\xe9\xff-server"}, "/srv/caf\xe9\xff-server"},
        // comm holds at most 15 bytes of the name.
        {{.comm = "gnome-shell-cal", .exe = "/usr/libexec/gnome-shell-calendar-server"},
         "/usr/libexec/gnome-shell-calendar-server"},
        {{.comm = "server", .exe = "/usr/sbin/server (deleted)"}, "/usr/sbin/server (deleted)"},
        {{.comm = "kworker/0:1H", .kernelThread = true}, "kworker/0:1H"},
        {{.comm = "other-user"}, "other-user"},                       // exe not readable
        {{.comm = "backup.sh", .exe = "/usr/bin/bash"}, "backup.sh"}, // a script
        {{.comm = "notepad.exe", .exe = "/usr/bin/wine64-preloader"}, "notepad.exe"},
        {{.comm = "bin", .exe = "/usr/bin/python3"}, "bin"}, // only the file name counts
        // The record holds 259 bytes and a NUL: a longer path is not cut (which
        // would name a piece of a folder) but left out.
        {{.comm = "sleep", .exe = pathOf(MAX_PATH - 1)}, pathOf(MAX_PATH - 1)},
        {{.comm = "sleep", .exe = pathOf(MAX_PATH)}, "sleep"},
        {{.comm = "sleep", .exe = pathOf(299)}, "sleep"},
        // A zombie, as ps shows it; its exe is gone with the rest of it.
        {{.comm = "sleep", .state = 'Z'}, "sleep <defunct>"},
        {{.comm = "gnome-shell-cal", .state = 'Z'}, "gnome-shell-cal <defunct>"},
    };

    FakeProc proc;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        FakeProcess p = cases[i].p;
        p.pid = static_cast<int>(100 + i);
        p.ppid = static_cast<int>(i);
        p.threads = static_cast<int>(i + 1);
        p.priority = i % 2 ? -51 : static_cast<int>(i); // real-time ones are negative
        p.starttime = 1000000007ull * (i + 1);
        proc.AddProcess(p);
    }
    SetProcRoot(proc.Root());
    const auto rows = Snapshot();

    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].p.comm);
        const auto it = rows.find(static_cast<DWORD>(100 + i));
        ASSERT_NE(it, rows.end());
        const PROCESSENTRY32& e = it->second.entry;
        EXPECT_EQ(e.dwSize, sizeof(PROCESSENTRY32));
        EXPECT_EQ(e.th32ParentProcessID, i);
        EXPECT_EQ(e.cntThreads, i + 1);
        EXPECT_EQ(e.pcPriClassBase, i % 2 ? -51 : static_cast<LONG>(i));
        EXPECT_EQ(e.cntUsage, 0u);
        EXPECT_EQ(e.th32DefaultHeapID, 0u);
        EXPECT_EQ(std::string(e.szExeFile), cases[i].shown);
        EXPECT_EQ(it->second.start, 1000000007ull * (i + 1));
    }
}

TEST(sysinfoProcessRows, UnreadableFoldersAreSkippedWhole) {
    FakeProc proc;
    proc.AddProcess({.pid = 1, .ppid = 0, .comm = "init", .threads = 1, .exe = "/sbin/init"});
    proc.AddProcess({.pid = 300, .comm = "ok", .threads = 2});
    const std::pair<int, const char*> broken[] = {
        {301, ""},
        {302, "302 (cut"},
        {303, "303 (half) S 1 303 303 0 -1 4194304 120 0\n"},
        {304, "304 (nan) S 1 304 304 0 -1 0 0 0 0 0 0 0 0 0 20 0 many 0 9\n"},
        {305, "999 (other) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 9\n"}, // not its own PID
    };
    for (const auto& [pid, stat] : broken)
        proc.WriteFile(pid, "stat", stat);
    proc.WriteFile(306, "maps", ""); // a folder without stat
    proc.WriteFile(0, "stat", "0 (zero) S 0 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 9\n");
    proc.AddProcess({.pid = 307, .comm = "gone"});
    proc.RemoveProcess(307);
    // Not process folders, even with a valid stat inside.
    for (const char* name : {"self", "12ab"}) {
        std::filesystem::create_directory(proc.Root() + "/" + name);
        std::ofstream(proc.Root() + "/" + name + "/stat") << FakeProc::StatLine({.pid = 12});
    }
    SetProcRoot(proc.Root());

    const auto rows = Snapshot();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows.at(1).entry.szExeFile, "/sbin/init");
    EXPECT_EQ(rows.at(300).entry.cntThreads, 2u);
}

TEST(sysinfoProcessRows, MissingRootGivesNoSnapshot) {
    FakeProc proc;
    SetProcRoot(proc.Root() + "/absent");
    const HANDLE h = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    EXPECT_EQ(Process32First(h, &pe), 0);
    EXPECT_EQ(Process32Next(h, &pe), 0);
    EXPECT_EQ(Process32StartTime(h), 0u);
    EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 1), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CloseHandle(h), 0);
}

// The walk over a fixed list: First restarts it, the end stays the end, a closed
// or wrong-kind handle gives nothing, and records smaller than ours are refused as
// ToolHelp refuses them.
TEST(sysinfoProcessRows, WalkAndHandles) {
    FakeProc proc;
    proc.AddProcess({.pid = 5, .comm = "five", .starttime = 55});
    proc.AddProcess({.pid = 6, .comm = "six", .starttime = 66});
    SetProcRoot(proc.Root());

    const HANDLE h = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    proc.RemoveProcess(5); // read at creation, so the list no longer changes
    PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    EXPECT_EQ(Process32StartTime(h), 0u);
    std::vector<DWORD> seen;
    for (int round = 0; round < 2; ++round)
        for (BOOL ok = Process32First(h, &pe); ok; ok = Process32Next(h, &pe))
            seen.push_back(pe.th32ProcessID);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(Process32Next(h, &pe), 0);
    EXPECT_EQ(Process32StartTime(h), seen.back() == 5 ? 55u : 66u); // the last row returned

    MODULEENTRY32 me{};
    me.dwSize = sizeof me;
    EXPECT_EQ(Module32First(h, &me), 0);
    PROCESSENTRY32 small{};
    small.dwSize = sizeof small - 1;
    EXPECT_EQ(Process32First(h, &small), 0);

    EXPECT_EQ(CloseHandle(h), 1);
    EXPECT_EQ(CloseHandle(h), 0);
    EXPECT_EQ(Process32First(h, &pe), 0);
    EXPECT_EQ(CloseHandle(nullptr), 0);
}
