// Module lists read from fake /proc trees.

#include "support/fake_proc.h"
#include "sysinfo/procroot.h"
#include "sysinfo/toolhelp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

using namespace sysinfo;
using testsupport::FakeProc;

namespace {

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
                 std::uint64_t inode, const char* path = "") {
    return FakeProc::MapsLine(start, end, perms, dev, inode, path);
}

constexpr std::uint64_t kLibAInode = 0x100000002ull; // wider than 32 bits

} // namespace

TEST(sysinfoModules, OneRowPerExecutableFile) {
    FakeProc proc;
    const std::string maps =
        Line(0x10000, 0x11000, "r--p", "fe:00", 40, "/usr/lib/libB.so") + // B's base is not code
        Line(0x11000, 0x15000, "r-xp", "fe:00", 40, "/usr/lib/libB.so") +
        Line(0x400000, 0x401000, "r--p", "fe:00", 1000, "/usr/bin/tool") +
        Line(0x401000, 0x408000, "r-xp", "fe:00", 1000, "/usr/bin/tool") +
        Line(0x408000, 0x409000, "rw-p", "fe:00", 1000, "/usr/bin/tool") +
        Line(0x500000, 0x520000, "rw-p", "00:00", 0, "[heap]") +
        Line(0x600000, 0x601000, "r-xp", "00:00", 0) + // JIT code, anonymous
        Line(0x7000000, 0x7001000, "r--p", "fe:00", kLibAInode, "/usr/lib/libA.so") +
        Line(0x7001000, 0x7009000, "r-xp", "fe:00", kLibAInode, "/usr/lib/libA.so") +
        Line(0x7009000, 0x700a000, "r--p", "fe:00", kLibAInode, "/usr/lib/libA.so") +
        Line(0x700a000, 0x700b000, "rw-p", "fe:00", kLibAInode, "/usr/lib/libA.so") +
        // Same inode on another device: another file.
        Line(0x7100000, 0x7101000, "r-xp", "08:11", kLibAInode, "/mnt/usb/libA.so") +
        Line(0x7200000, 0x7300000, "r--p", "fe:00", 77, "/usr/lib/locale/locale-archive") +
        Line(0x7300000, 0x7301000, "r--s", "fe:00", 78, "/usr/share/fonts/a.ttf") +
        Line(0x7400000, 0x7401000, "r-xp", "fe:00", 81, "/tmp/odd\\012name.so") +
        Line(0x7500000, 0x7501000, "r-xp", "fe:00", 82, "/usr/lib/libgone.so (deleted)") +
        Line(0x7600000, 0x7601000, "rwxs", "00:0f", 2211, "anon_inode:[perf]") +
        Line(0x7ffd000, 0x7ffe000, "r-xp", "00:00", 0, "[vdso]") +
        Line(0x7fff000, 0x8000000, "rw-p", "00:00", 0, "[stack]");
    proc.AddProcess({.pid = 100, .comm = "tool", .exe = "/usr/bin/tool", .maps = maps});
    // Other readers of the same files: any mapping counts, each process once.
    proc.AddProcess({.pid = 200,
                     .comm = "p200",
                     .maps = Line(0x1000, 0x2000, "r--p", "fe:00", kLibAInode, "/usr/lib/libA.so") +
                             Line(0x3000, 0x4000, "r-xp", "fe:00", 82, "/x (deleted)")});
    proc.AddProcess(
        {.pid = 300,
         .comm = "p300",
         .maps = Line(0x1000, 0x2000, "r--p", "fe:00", kLibAInode, "/usr/lib/libA.so") +
                 Line(0x2000, 0x3000, "r-xp", "fe:00", kLibAInode, "/usr/lib/libA.so") +
                 Line(0x5000, 0x6000, "r--p", "fe:00", 1000, "/usr/bin/tool.other-path")});
    proc.AddProcess({.pid = 400, .comm = "kthread"}); // empty maps
    SetProcRoot(proc.Root());

    struct Expected {
        std::string name, path;
        std::uint64_t base, size;
        DWORD id, inProcess, everywhere;
    };
    const Expected expected[] = {
        {"tool", "/usr/bin/tool", 0x400000, 0x9000, 1000, 3, 2},
        {"libB.so", "/usr/lib/libB.so", 0x10000, 0x5000, 40, 2, 1},
        {"libA.so", "/usr/lib/libA.so", 0x7000000, 0xb000, 2, 4, 3},
        {"libA.so", "/mnt/usb/libA.so", 0x7100000, 0x1000, 2, 1, 1},
        {"odd\nname.so", "/tmp/odd\nname.so", 0x7400000, 0x1000, 81, 1, 1},
        {"libgone.so (deleted)", "/usr/lib/libgone.so (deleted)", 0x7500000, 0x1000, 82, 1, 2},
    };
    const auto modules = Modules(100);
    ASSERT_EQ(modules.size(), std::size(expected));
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const MODULEENTRY32& m = modules[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.path);
        EXPECT_EQ(m.szModule, e.name);
        EXPECT_EQ(m.szExePath, e.path);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.modBaseAddr), e.base);
        EXPECT_EQ(m.hModule, m.modBaseAddr);
        EXPECT_EQ(m.modBaseSize, e.size);
        EXPECT_EQ(m.th32ModuleID, e.id);
        EXPECT_EQ(m.th32ProcessID, 100u);
        EXPECT_EQ(m.ProccntUsage, e.inProcess);
        EXPECT_EQ(m.GlblcntUsage, e.everywhere);
    }
}

// On stacked file systems maps and the exe link can show the executable under
// different names; the same device and inode still make it the executable.
TEST(sysinfoModules, ExecutableFoundByFileIdentity) {
    FakeProc proc;
    const std::string real = proc.Root() + "/real-tool";
    std::ofstream(real) << "binary";
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    char dev[32];
    std::snprintf(dev, sizeof dev, "%02x:%02x", major(st.st_dev), minor(st.st_dev));
    proc.AddProcess({.pid = 7,
                     .comm = "tool",
                     .exe = real,
                     .maps = Line(0x1000, 0x2000, "r-xp", "fe:00", 5, "/usr/lib/libc.so.6") +
                             Line(0x9000, 0xa000, "r-xp", dev, st.st_ino, "/lower/real-tool")});
    SetProcRoot(proc.Root());
    const auto modules = Modules(7);
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_STREQ(modules[0].szExePath, "/lower/real-tool");
    EXPECT_STREQ(modules[1].szModule, "libc.so.6");
}

TEST(sysinfoModules, UnreadableOrEndedProcessGivesEmptySnapshot) {
    FakeProc proc;
    proc.AddProcess({.pid = 400, .comm = "kthread"});
    proc.WriteFile(401, "stat", FakeProc::StatLine({.pid = 401, .comm = "nomaps"}));
    SetProcRoot(proc.Root());
    for (DWORD pid : {400u, 401u, 402u}) {
        SCOPED_TRACE(pid);
        EXPECT_TRUE(Modules(pid).empty());
    }
}

// The record holds 259 bytes of path and a NUL. A longer path keeps its name
// but no path at all: a cut one would send whoever opens it to another folder.
TEST(sysinfoModules, APathLongerThanTheRecordKeepsOnlyTheName) {
    const std::string fits = "/opt/" + std::string(MAX_PATH - 1 - 15, 'f') + "/libfit.so";
    const std::string tooLong = "/opt/" + std::string(MAX_PATH - 15, 'h') + "/libcut.so";
    const std::string muchTooLong = "/opt/" + std::string(290, 'h') + "/sleep";
    ASSERT_EQ(fits.size(), std::size_t{MAX_PATH - 1});
    ASSERT_EQ(tooLong.size(), std::size_t{MAX_PATH});
    FakeProc proc;
    proc.AddProcess({.pid = 9,
                     .comm = "sleep",
                     .exe = muchTooLong,
                     .maps = Line(0x1000, 0x2000, "r-xp", "fe:00", 1, muchTooLong.c_str()) +
                             Line(0x3000, 0x4000, "r-xp", "fe:00", 2, fits.c_str()) +
                             Line(0x5000, 0x6000, "r-xp", "fe:00", 3, tooLong.c_str())});
    SetProcRoot(proc.Root());
    const auto modules = Modules(9);
    ASSERT_EQ(modules.size(), 3u);
    const std::pair<std::string, std::string> expected[] = {
        {"sleep", ""}, {"libfit.so", fits}, {"libcut.so", ""}};
    for (std::size_t i = 0; i < modules.size(); ++i) {
        EXPECT_EQ(modules[i].szModule, expected[i].first);
        EXPECT_EQ(modules[i].szExePath, expected[i].second) << expected[i].first;
    }
}

// Module snapshots given one UsageCount take GlblcntUsage from one count of
// all processes, made by the first of them; a snapshot given none counts
// afresh.
TEST(sysinfoModules, SnapshotsGivenOneCountShareIt) {
    FakeProc proc;
    const auto maps = [](std::initializer_list<std::uint64_t> inodes) {
        std::string text;
        std::uint64_t at = 0x10000;
        for (std::uint64_t inode : inodes) {
            const std::string path = "/lib/lib" + std::to_string(inode) + ".so";
            text += Line(at, at + 0x1000, "r-xp", "fe:00", inode, path.c_str());
            at += 0x10000;
        }
        return text;
    };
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
    UsageCount next;
    EXPECT_EQ(counts(10, &next), (V{3, 2})) << "a new count is made afresh";
}
