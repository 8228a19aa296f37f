// The ToolHelp shape laid over the model: the records the forms read, filled
// from the reader over fake /proc trees, and the handles they are walked by.

#include "support/fake_proc.h"
#include "sysinfo/procroot.h"
#include "sysinfo/toolhelp.h"

#include <gtest/gtest.h>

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
std::map<DWORD, Row> Processes() {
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

std::vector<MODULEENTRY32> Modules(DWORD pid, UsageCount* users = nullptr) {
    std::vector<MODULEENTRY32> out;
    const HANDLE h = users != nullptr ? CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid, *users)
                                      : CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    MODULEENTRY32 me{};
    me.dwSize = sizeof me;
    for (BOOL ok = Module32First(h, &me); ok; ok = Module32Next(h, &me))
        out.push_back(me);
    EXPECT_EQ(CloseHandle(h), 1);
    return out;
}

std::string Line(std::uint64_t start, std::uint64_t end, const char* perms, const char* dev,
                 std::uint64_t inode, const std::string& path = "") {
    return FakeProc::MapsLine(start, end, perms, dev, inode, path);
}

// "/opt/hhh.../<name>" of the given length in bytes.
std::string PathOf(std::size_t length, const std::string& name) {
    return "/opt/" + std::string(length - 6 - name.size(), 'h') + "/" + name;
}

} // namespace

// szExeFile is the listed name: the path, with the kernel's mark, where it
// names what runs and fits whole (259 bytes and a NUL), else the short name.
TEST(sysinfoToolHelp, ProcessRecords) {
    constexpr std::size_t kMark = sizeof(" (deleted)") - 1;
    struct Case {
        FakeProcess p;
        std::string shown; // szExeFile
    };
    const std::vector<Case> cases = {
        {{.comm = "bash", .exe = "/usr/bin/bash"}, "/usr/bin/bash"},
        {{.comm = "server", .exe = "/usr/sbin/server (deleted)"}, "/usr/sbin/server (deleted)"},
        {{.comm = "backup.sh", .exe = "/usr/bin/bash"}, "backup.sh"},
        {{.comm = "kworker/0:1H", .kernelThread = true}, "kworker/0:1H"},
        {{.comm = "sleep", .state = 'Z'}, "sleep <defunct>"},
        // A cut path would name a piece of a folder: one that does not fit is
        // left out for the short name.
        {{.comm = "sleep", .exe = PathOf(MAX_PATH - 1, "sleep")}, PathOf(MAX_PATH - 1, "sleep")},
        {{.comm = "sleep", .exe = PathOf(MAX_PATH, "sleep")}, "sleep"},
        {{.comm = "sleep", .exe = PathOf(299, "sleep")}, "sleep"},
        // The mark counts: the path fits only without it.
        {{.comm = "sleep", .exe = PathOf(MAX_PATH - 1 - kMark, "sleep") + " (deleted)"},
         PathOf(MAX_PATH - 1 - kMark, "sleep") + " (deleted)"},
        {{.comm = "sleep", .exe = PathOf(MAX_PATH - kMark, "sleep") + " (deleted)"}, "sleep"},
    };
    FakeProc proc;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        FakeProcess p = cases[i].p;
        p.pid = static_cast<int>(100 + i);
        p.ppid = static_cast<int>(i);
        p.threads = static_cast<int>(i + 1);
        p.priority = i % 2 ? -51 : static_cast<int>(i);
        p.starttime = 1000000007ull * (i + 1);
        proc.AddProcess(p);
    }
    SetProcRoot(proc.Root());
    const auto rows = Processes();

    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].shown);
        const auto it = rows.find(static_cast<DWORD>(100 + i));
        ASSERT_NE(it, rows.end());
        const PROCESSENTRY32& e = it->second.entry;
        EXPECT_EQ(e.dwSize, sizeof(PROCESSENTRY32));
        EXPECT_EQ(e.th32ParentProcessID, i);
        EXPECT_EQ(e.cntThreads, i + 1);
        EXPECT_EQ(e.pcPriClassBase, i % 2 ? -51 : static_cast<LONG>(i));
        EXPECT_EQ(e.cntUsage, 0u);
        EXPECT_EQ(e.th32DefaultHeapID, 0u);
        EXPECT_EQ(e.th32ModuleID, 0u);
        EXPECT_EQ(e.dwFlags, 0u);
        EXPECT_EQ(std::string(e.szExeFile), cases[i].shown);
        EXPECT_EQ(it->second.start, 1000000007ull * (i + 1));
    }
}

// A module's record: the counted fields from the model (Linux has no
// record of the system's own), the path whole or not at all, the name cut at
// a character boundary, both with the kernel's mark where it marks the file.
TEST(sysinfoToolHelp, ModuleRecords) {
    const std::string fits = PathOf(MAX_PATH - 1, "libfit.so");
    const std::string tooLong = PathOf(MAX_PATH, "libcut.so");
    const std::string gone = PathOf(MAX_PATH - 1 - 10, "libgone.so");
    // 254 bytes and a two-byte letter: 255 would split the letter.
    const std::string longName = std::string(254, 'n') + "\xc3\xa9";
    FakeProc proc;
    proc.AddProcess(
        {.pid = 9,
         .comm = "tool",
         .maps = Line(0x1000, 0x2000, "r--p", "fe:00", 0x100000002ull, fits) +
                 Line(0x2000, 0x5000, "r-xp", "fe:00", 0x100000002ull, fits) +
                 Line(0x6000, 0x7000, "r-xp", "fe:00", 3, tooLong) +
                 Line(0x8000, 0x9000, "r-xp", "fe:00", 4, gone + " (deleted)") +
                 Line(0xa000, 0xb000, "r-xp", "fe:00", 5, "/opt/" + longName) +
                 Line(0x100000000ull, 0x300000000ull, "r-xp", "fe:00", 6, "/opt/huge.so")});
    proc.AddProcess({.pid = 10,
                     .comm = "other",
                     .maps = Line(0x1000, 0x2000, "r-xp", "fe:00", 0x100000002ull, fits)});
    SetProcRoot(proc.Root());

    struct Expected {
        std::string name, path;
        std::uintptr_t base;
        DWORD size, id, inProcess, everywhere;
    };
    const Expected expected[] = {
        {"libfit.so", fits, 0x1000, 0x4000, 2, 2, 2},
        {"libcut.so", "", 0x6000, 0x1000, 3, 1, 1},
        {"libgone.so (deleted)", gone + " (deleted)", 0x8000, 0x1000, 4, 1, 1},
        {std::string(254, 'n'), "", 0xa000, 0x1000, 5, 1, 1},
        {"huge.so", "/opt/huge.so", static_cast<std::uintptr_t>(0x100000000ull), 0xffffffffu, 6, 1,
         1},
    };
    const auto modules = Modules(9);
    ASSERT_EQ(modules.size(), std::size(expected));
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const MODULEENTRY32& m = modules[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(m.dwSize, sizeof(MODULEENTRY32));
        EXPECT_EQ(m.szModule, e.name);
        EXPECT_EQ(m.szExePath, e.path);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.modBaseAddr), e.base);
        EXPECT_EQ(m.hModule, m.modBaseAddr);
        EXPECT_EQ(m.modBaseSize, e.size);
        EXPECT_EQ(m.th32ModuleID, e.id) << "the inode's low 32 bits";
        EXPECT_EQ(m.th32ProcessID, 9u);
        EXPECT_EQ(m.ProccntUsage, e.inProcess);
        EXPECT_EQ(m.GlblcntUsage, e.everywhere);
    }
}

TEST(sysinfoToolHelp, UnreadableOrEndedProcessGivesAnEmptyModuleSnapshot) {
    FakeProc proc;
    proc.AddProcess({.pid = 400, .comm = "kthread"});
    proc.WriteFile(401, "stat", FakeProc::StatLine({.pid = 401, .comm = "nomaps"}));
    SetProcRoot(proc.Root());
    for (DWORD pid : {400u, 401u, 402u, 0xffffffffu}) {
        SCOPED_TRACE(pid);
        EXPECT_TRUE(Modules(pid).empty());
    }
}

TEST(sysinfoToolHelp, MissingRootGivesNoSnapshot) {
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
TEST(sysinfoToolHelp, WalkAndHandles) {
    FakeProc proc;
    proc.AddProcess({.pid = 5,
                     .comm = "five",
                     .starttime = 55,
                     .maps = Line(0x1000, 0x2000, "r-xp", "fe:00", 1, "/lib/a.so") +
                             Line(0x3000, 0x4000, "r-xp", "fe:00", 2, "/lib/b.so")});
    proc.AddProcess({.pid = 6, .comm = "six", .starttime = 66});
    SetProcRoot(proc.Root());

    const HANDLE h = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    proc.RemoveProcess(6); // read at creation, so the list no longer changes
    PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    EXPECT_EQ(Process32StartTime(h), 0u) << "no record given out yet";
    std::vector<DWORD> seen;
    std::vector<std::uint64_t> starts;
    for (int round = 0; round < 2; ++round)
        for (BOOL ok = Process32First(h, &pe); ok; ok = Process32Next(h, &pe)) {
            seen.push_back(pe.th32ProcessID);
            starts.push_back(Process32StartTime(h));
        }
    EXPECT_EQ(seen, (std::vector<DWORD>{5, 6, 5, 6}));
    EXPECT_EQ(starts, (std::vector<std::uint64_t>{55, 66, 55, 66}));
    EXPECT_EQ(Process32Next(h, &pe), 0);
    EXPECT_EQ(Process32StartTime(h), 66u) << "the last record given out";

    MODULEENTRY32 me{};
    me.dwSize = sizeof me;
    EXPECT_EQ(Module32First(h, &me), 0);
    PROCESSENTRY32 small{};
    small.dwSize = sizeof small - 1;
    EXPECT_EQ(Process32First(h, &small), 0);
    EXPECT_EQ(Process32First(h, nullptr), 0);

    const HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 5);
    ASSERT_NE(modules, INVALID_HANDLE_VALUE);
    MODULEENTRY32 smallModule{};
    smallModule.dwSize = sizeof smallModule - 1;
    EXPECT_EQ(Module32First(modules, &smallModule), 0);
    EXPECT_EQ(Process32First(modules, &pe), 0) << "a module snapshot has no processes";
    ASSERT_NE(Module32First(modules, &me), 0);
    ASSERT_NE(Module32Next(modules, &me), 0);
    EXPECT_STREQ(me.szModule, "b.so");
    EXPECT_EQ(Module32Next(modules, &me), 0);
    ASSERT_NE(Module32First(modules, &me), 0);
    EXPECT_STREQ(me.szModule, "a.so") << "First starts again";
    EXPECT_EQ(CloseHandle(modules), 1);
    EXPECT_EQ(Module32First(modules, &me), 0);

    EXPECT_EQ(CloseHandle(h), 1);
    EXPECT_EQ(CloseHandle(h), 0);
    EXPECT_EQ(Process32First(h, &pe), 0);
    EXPECT_EQ(Process32StartTime(h), 0u);
    EXPECT_EQ(CloseHandle(nullptr), 0);
    EXPECT_EQ(CloseHandle(INVALID_HANDLE_VALUE), 0);
}

// Module snapshots given one UsageCount take GlblcntUsage from one count of
// all processes, made by the first of them; a snapshot given none counts
// afresh.
TEST(sysinfoToolHelp, SnapshotsGivenOneCountShareIt) {
    FakeProc proc;
    const auto maps = FakeProc::LibraryMaps;
    proc.AddProcess({.pid = 10, .comm = "a", .maps = maps({1, 2})});
    proc.AddProcess({.pid = 20, .comm = "b", .maps = maps({1, 3})});
    SetProcRoot(proc.Root());
    const auto counts = [](DWORD pid, UsageCount* users) {
        std::vector<DWORD> out;
        for (const MODULEENTRY32& m : Modules(pid, users))
            out.push_back(m.GlblcntUsage);
        return out;
    };
    using V = std::vector<DWORD>;
    UsageCount action;
    EXPECT_EQ(counts(10, &action), (V{2, 1}));
    // Started after the count was made: not in it.
    proc.AddProcess({.pid = 30, .comm = "c", .maps = maps({1, 2, 3})});
    EXPECT_EQ(counts(20, &action), (V{2, 1})) << "the count of the first snapshot";
    // A process the count missed still uses its own files.
    EXPECT_EQ(counts(30, &action), (V{3, 2, 2}));
    EXPECT_EQ(counts(20, nullptr), (V{3, 2})) << "counted afresh";
    EXPECT_EQ(counts(10, nullptr), (V{3, 2}));
}
