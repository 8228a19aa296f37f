// The module records of the model and the count of their users, read from
// fake /proc trees.

#include "support/fake_proc.h"
#include "sysinfo/model.h"
#include "sysinfo/procroot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace sysinfo;
using testsupport::FakeProc;

namespace {

std::string Line(std::uint64_t start, std::uint64_t end, const char* perms, const std::string& dev,
                 std::uint64_t inode, const std::string& path = "") {
    return FakeProc::MapsLine(start, end, perms, dev, inode, path);
}

std::vector<Module> Read(DWORD pid, const IsImage& isImage = {}) {
    std::vector<Module> modules;
    EXPECT_EQ(ReadModules(pid, modules, isImage), Access::Ok);
    return modules;
}

// The device of a file as the maps print it ("major:minor").
std::string DevOf(const struct stat& st) {
    char dev[32];
    std::snprintf(dev, sizeof dev, "%02x:%02x", major(st.st_dev), minor(st.st_dev));
    return dev;
}

// Takes from this process what lets root look into any folder, so that it is
// denied what an ordinary user is denied.
bool DropRightsOverFiles() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

constexpr std::uint64_t kLibAInode = 0x100000002ull; // wider than 32 bits
constexpr std::uint64_t kFe00 = std::uint64_t{0xfe} << 32;

} // namespace

TEST(sysinfoModules, OneModulePerExecutableFile) {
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
    SetProcRoot(proc.Root());

    struct Expected {
        std::string name, path;
        std::uint64_t base, size, mappingEnd;
        FileId file;
        DWORD mappings, users;
        bool unlinked = false;
    };
    const Expected expected[] = {
        {"tool", "/usr/bin/tool", 0x400000, 0x9000, 0x401000, {kFe00, 1000}, 3, 2},
        {"libB.so", "/usr/lib/libB.so", 0x10000, 0x5000, 0x11000, {kFe00, 40}, 2, 1},
        {"libA.so", "/usr/lib/libA.so", 0x7000000, 0xb000, 0x7001000, {kFe00, kLibAInode}, 4, 3},
        {"libA.so",
         "/mnt/usb/libA.so",
         0x7100000,
         0x1000,
         0x7101000,
         {(std::uint64_t{8} << 32) | 0x11, kLibAInode},
         1,
         1},
        {"odd\nname.so", "/tmp/odd\nname.so", 0x7400000, 0x1000, 0x7401000, {kFe00, 81}, 1, 1},
        {"libgone.so",
         "/usr/lib/libgone.so",
         0x7500000,
         0x1000,
         0x7501000,
         {kFe00, 82},
         1,
         2,
         true},
    };
    std::vector<Module> modules = Read(100);
    ASSERT_EQ(modules.size(), std::size(expected));
    for (const Module& m : modules)
        EXPECT_FALSE(m.users.has_value()) << "users are CountUsers' to fill";
    UsageCount count;
    CountUsers(modules, count);
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const Module& m = modules[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.path);
        EXPECT_EQ(m.pid, 100u);
        EXPECT_EQ(m.name, e.name);
        EXPECT_EQ(m.path, e.path);
        EXPECT_EQ(m.base, e.base);
        EXPECT_EQ(m.size, e.size);
        EXPECT_EQ(m.mapping.start, e.base);
        EXPECT_EQ(m.mapping.end, e.mappingEnd);
        EXPECT_EQ(m.mapping.base, std::optional<std::uint64_t>(e.base));
        EXPECT_EQ(m.file, e.file);
        EXPECT_EQ(m.mappings, std::optional<DWORD>(e.mappings));
        EXPECT_EQ(m.users, std::optional<DWORD>(e.users));
        EXPECT_EQ(m.unlinked, e.unlinked);
        EXPECT_EQ(m.state, e.unlinked ? FileState::Deleted : FileState::Current);
        EXPECT_FALSE(m.systemRecord.has_value());
    }
}

// What the file at a mapped path is now, against the one mapped; the kernel's
// mark is taken off the path only where the file really was unlinked.
TEST(sysinfoModules, StateOfTheFileAtTheMappedPath) {
    FakeProc proc;
    const std::string dir = proc.Root();
    for (const char* name : {"current.so", "replaced.so", "back.so", "named (deleted)"})
        std::ofstream(dir + "/" + name) << name;
    const auto inodeOf = [&](const std::string& name) {
        struct stat st {};
        EXPECT_EQ(::stat((dir + "/" + name).c_str(), &st), 0);
        return static_cast<std::uint64_t>(st.st_ino);
    };
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    struct Case {
        std::string shownInMaps;
        std::uint64_t inode;
        std::string path;
        FileState state;
        bool unlinked;
    };
    // The device is another one on purpose: stacked file systems show
    // another in the maps than stat() gives.
    const Case cases[] = {
        {"/current.so", inodeOf("current.so"), "/current.so", FileState::Current, false},
        {"/replaced.so", inodeOf("replaced.so") + 1000, "/replaced.so", FileState::Replaced, false},
        {"/gone.so (deleted)", 424242, "/gone.so", FileState::Deleted, true},
        {"/back.so (deleted)", inodeOf("back.so") + 1000, "/back.so", FileState::Replaced, true},
        {"/named (deleted)", inodeOf("named (deleted)"), "/named (deleted)", FileState::Current,
         false},
    };
    std::string maps;
    std::uint64_t at = 0x10000;
    for (const Case& c : cases) {
        maps += Line(at, at + 0x1000, "r-xp", "fe:07", c.inode, dir + c.shownInMaps);
        at += 0x10000;
    }
    proc.AddProcess({.pid = 5, .comm = "p", .maps = maps});
    SetProcRoot(proc.Root());
    const std::vector<Module> modules = Read(5);
    ASSERT_EQ(modules.size(), std::size(cases));
    for (std::size_t i = 0; i < modules.size(); ++i) {
        SCOPED_TRACE(cases[i].shownInMaps);
        EXPECT_EQ(modules[i].path, dir + cases[i].path);
        EXPECT_EQ(modules[i].state, cases[i].state);
        EXPECT_EQ(modules[i].unlinked, cases[i].unlinked);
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
    proc.AddProcess(
        {.pid = 7,
         .comm = "tool",
         .exe = real,
         .maps = Line(0x1000, 0x2000, "r-xp", "fe:00", 5, "/usr/lib/libc.so.6") +
                 Line(0x9000, 0xa000, "r-xp", DevOf(st), st.st_ino, "/lower/real-tool")});
    SetProcRoot(proc.Root());
    const auto modules = Read(7);
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0].path, "/lower/real-tool");
    EXPECT_EQ(modules[1].name, "libc.so.6");
}

// A file only read is a module when the caller's IsImage says so, and only
// with its header mapped; IsImage is asked with the record the file would have.
TEST(sysinfoModules, AReadOnlyFileIsAModuleOnlyAsAnImage) {
    FakeProc proc;
    const std::string maps = Line(0x1000, 0x2000, "r-xp", "fe:00", 1, "/w/tool") +
                             Line(0x10000, 0x11000, "r--p", "fe:00", 2, "/w/kernel32.dll") +
                             Line(0x20000, 0x21000, "r--p", "fe:00", 3, "/w/font.ttf") +
                             // Its header is not mapped: offset 0x1000 only.
                             "00030000-00031000 r--p 00001000 fe:00 4 /w/tail.dll\n";
    proc.AddProcess({.pid = 8, .comm = "tool", .maps = maps});
    SetProcRoot(proc.Root());
    std::vector<std::string> asked;
    const IsImage isImage = [&asked](const Module& m) {
        EXPECT_EQ(m.pid, 8u);
        EXPECT_TRUE(m.file.Known());
        asked.push_back(m.path);
        return m.name.ends_with(".dll");
    };
    std::vector<std::string> names;
    for (const Module& m : Read(8, isImage))
        names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"tool", "kernel32.dll"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"/w/kernel32.dll", "/w/font.ttf"}));
    names.clear();
    for (const Module& m : Read(8))
        names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"tool"})) << "without IsImage, code alone";
}

TEST(sysinfoModules, AccessTellsWhyThereAreNone) {
    FakeProc proc;
    proc.AddProcess({.pid = 400, .comm = "kthread"}); // empty maps
    proc.WriteFile(401, "stat", FakeProc::StatLine({.pid = 401, .comm = "nomaps"}));
    SetProcRoot(proc.Root());
    std::vector<Module> modules(1);
    EXPECT_EQ(ReadModules(400, modules), Access::Ok);
    EXPECT_TRUE(modules.empty());
    for (const DWORD pid : {401u, 402u, 0xffffffffu}) {
        SCOPED_TRACE(pid);
        modules.resize(1);
        EXPECT_EQ(ReadModules(pid, modules), Access::Gone);
        EXPECT_TRUE(modules.empty());
    }
    if (::geteuid() != 0) {
        proc.AddProcess({.pid = 403, .comm = "locked"});
        ASSERT_EQ(::chmod((proc.Root() + "/403/maps").c_str(), 0), 0);
        EXPECT_EQ(ReadModules(403, modules), Access::Denied);
    }
    SetProcRoot(proc.Root() + "/absent");
    EXPECT_EQ(ReadModules(400, modules), Access::Gone);
}

// One count serves the lists of one action: it is made by the first list
// that has modules, and a process it missed still uses its own files.
TEST(sysinfoModules, OneCountOfUsersForTheListsOfAnAction) {
    FakeProc proc;
    const auto maps = FakeProc::LibraryMaps;
    proc.AddProcess({.pid = 10, .comm = "a", .maps = maps({1, 2})});
    SetProcRoot(proc.Root());
    const auto users = [](DWORD pid, UsageCount& count) {
        std::vector<Module> modules = Read(pid);
        CountUsers(modules, count);
        std::vector<DWORD> out;
        for (const Module& m : modules)
            out.push_back(m.users.value_or(0));
        return out;
    };
    using V = std::vector<DWORD>;
    UsageCount count;
    std::vector<Module> none;
    CountUsers(none, count); // a kernel thread's list: nothing to count yet
    proc.AddProcess({.pid = 20, .comm = "b", .maps = maps({1, 3})});
    EXPECT_EQ(users(10, count), (V{2, 1})) << "counted when first needed";
    proc.AddProcess({.pid = 30, .comm = "c", .maps = maps({1, 2, 3})});
    EXPECT_EQ(users(20, count), (V{2, 1})) << "the same count";
    EXPECT_EQ(users(30, count), (V{3, 2, 2})) << "30 is missed, but uses its own";
    UsageCount fresh;
    EXPECT_EQ(users(20, fresh), (V{3, 2}));
    UsageCount moved = std::move(fresh);
    proc.RemoveProcess(30);
    EXPECT_EQ(users(10, moved), (V{3, 2})) << "a moved count is the same count";
}

// The pass over many processes lists each as ReadModules does, the executable
// named from the process's record (its link's text, the kernel's mark
// included), and tells why a process has none: one whose folder may not be
// looked into is Denied, one that is gone is Gone, and the pass goes on.
TEST(sysinfoModules, OnePassOverManyProcesses) {
    FakeProc proc;
    const std::string real = proc.Root() + "/real-tool";
    std::ofstream(real) << "binary";
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    const std::string libc = Line(0x1000, 0x2000, "r-xp", "fe:00", 5, "/usr/lib/libc.so.6");
    // The executable mapped above its library, reached by its path, by its
    // identity only, and unlinked.
    proc.AddProcess({.pid = 5,
                     .comm = "tool",
                     .exe = "/usr/bin/tool",
                     .maps = libc + Line(0x9000, 0xa000, "r-xp", "fe:00", 6, "/usr/bin/tool")});
    proc.AddProcess(
        {.pid = 7,
         .comm = "real-tool",
         .exe = real,
         .maps = libc + Line(0x9000, 0xa000, "r-xp", DevOf(st), st.st_ino, "/lower/real-tool")});
    proc.AddProcess(
        {.pid = 9,
         .comm = "old",
         .exe = "/usr/bin/old (deleted)",
         .maps = libc + Line(0x9000, 0xa000, "r-xp", "fe:00", 9, "/usr/bin/old (deleted)")});
    proc.AddProcess({.pid = 11, .comm = "kthread"});
    // The executable below its library, as a PIE one mostly lies.
    proc.AddProcess({.pid = 13,
                     .comm = "low",
                     .exe = "/usr/bin/low",
                     .maps = Line(0x100, 0x200, "r-xp", "fe:00", 13, "/usr/bin/low") + libc});
    SetProcRoot(proc.Root());
    const auto table = ReadProcesses();
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->size(), 5u);
    EXPECT_TRUE((*table)[2].unlinked) << "the record holds the path without the mark";

    std::vector<Process> records(table->begin(), table->end());
    Process gone = (*table)[0];
    gone.pid = 402; // no such folder
    records.push_back(gone);
    records.push_back((*table)[0]); // read again after the others

    std::vector<const Process*> chosen;
    for (const Process& p : records)
        chosen.push_back(&p);
    std::vector<DWORD> order;
    std::vector<Access> access;
    std::vector<std::vector<std::string>> paths;
    ReadModulesOf(chosen, [&](const Process& p, Access a, std::vector<Module>& modules) {
        order.push_back(p.pid);
        access.push_back(a);
        paths.emplace_back();
        for (const Module& m : modules)
            paths.back().push_back(m.path);
    });

    std::vector<DWORD> pids;
    for (const Process& p : records)
        pids.push_back(p.pid);
    EXPECT_EQ(order, pids);
    using Paths = std::vector<std::string>;
    std::vector<Access> wantAccess{Access::Ok, Access::Ok, Access::Ok, Access::Ok, Access::Ok};
    std::vector<Paths> want{{"/usr/bin/tool", "/usr/lib/libc.so.6"},
                            {"/lower/real-tool", "/usr/lib/libc.so.6"},
                            {"/usr/bin/old", "/usr/lib/libc.so.6"},
                            {},
                            {"/usr/bin/low", "/usr/lib/libc.so.6"}};
    wantAccess.insert(wantAccess.end(), {Access::Gone, Access::Ok});
    want.insert(want.end(), {{}, want.front()});
    EXPECT_EQ(access, wantAccess);
    EXPECT_EQ(paths, want);
    for (std::size_t i = 0; i < table->size(); ++i) {
        Paths alone;
        for (const Module& m : Read(pids[i]))
            alone.push_back(m.path);
        EXPECT_EQ(alone, paths[i]) << "as ReadModules reads " << pids[i];
    }

    // A folder that may not be looked into, in a child that has no more
    // rights than an ordinary user (root would look in anyway).
    proc.AddProcess({.pid = 403, .comm = "locked", .maps = FakeProc::LibraryMaps({1})});
    ASSERT_EQ(::chmod((proc.Root() + "/403").c_str(), 0), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (!DropRightsOverFiles())
            ::_exit(2);
        // With and without the link's text in the record.
        Process locked;
        locked.pid = 403;
        Process named = (*table)[0];
        named.pid = 403;
        const Process* all[] = {&locked, &named, &(*table)[0]};
        std::vector<std::pair<Access, std::size_t>> got;
        ReadModulesOf(all, [&](const Process&, Access a, std::vector<Module>& modules) {
            got.emplace_back(a, modules.size());
        });
        const std::vector<std::pair<Access, std::size_t>> want{
            {Access::Denied, 0}, {Access::Denied, 0}, {Access::Ok, 2}};
        ::_exit(got == want ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod((proc.Root() + "/403").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not Denied, or the pass stopped there; 2: no capset";
}
