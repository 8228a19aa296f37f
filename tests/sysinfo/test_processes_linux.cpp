// The process records of the model, read from fake /proc trees.

#include "support/fake_proc.h"
#include "sysinfo/model.h"
#include "sysinfo/procroot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

using namespace sysinfo;
using testsupport::FakeProc;
using testsupport::FakeProcess;

namespace {

std::map<DWORD, Process> ByPid(const std::vector<Process>& processes) {
    std::map<DWORD, Process> out;
    for (const Process& p : processes)
        EXPECT_TRUE(out.emplace(p.pid, p).second) << "PID listed twice: " << p.pid;
    return out;
}

} // namespace

TEST(sysinfoProcesses, FieldsAndNames) {
    FakeProc proc;
    // A program whose file name really ends in the kernel's mark.
    const std::string marked = proc.Root() + "/prog (deleted)";
    std::ofstream(marked) << "binary";
    const std::string longPath = "/opt/" + std::string(300, 'h') + "/sleep";
    struct Case {
        FakeProcess p;
        std::string name, path;
        bool namesIt = false, unlinked = false;
        std::string listed; // ListedName
    };
    const std::vector<Case> cases = {
        {{.comm = "bash", .exe = "/usr/bin/bash"},
         "bash",
         "/usr/bin/bash",
         true,
         false,
         "/usr/bin/bash"},
        {{.comm = "my app", .exe = "/opt/my app/my app"},
         "my app",
         "/opt/my app/my app",
         true,
         false,
         "/opt/my app/my app"},
        {{.comm = "a) (b", .exe = "/opt/a) (b"}, "a) (b", "/opt/a) (b", true, false, "/opt/a) (b"},
        {{.comm = "two\nlines", .exe = "/opt/two\nlines"},
         "two\nlines",
         "/opt/two\nlines",
         true,
         false,
         "/opt/two\nlines"},
        {{.comm = "caf\xe9\xff", .exe = "/srv/caf\xe9\xff-server"},
         "caf\xe9\xff",
         "/srv/caf\xe9\xff-server",
         true,
         false,
         "/srv/caf\xe9\xff-server"},
        // comm holds at most 15 bytes of the name.
        {{.comm = "gnome-shell-cal", .exe = "/usr/libexec/gnome-shell-calendar-server"},
         "gnome-shell-cal",
         "/usr/libexec/gnome-shell-calendar-server",
         true,
         false,
         "/usr/libexec/gnome-shell-calendar-server"},
        // Unlinked: the path without the mark, the listed name with it.
        {{.comm = "server", .exe = "/usr/sbin/server (deleted)"},
         "server",
         "/usr/sbin/server",
         true,
         true,
         "/usr/sbin/server (deleted)"},
        {{.comm = "prog (deleted", .exe = marked}, "prog (deleted", marked, true, false, marked},
        {{.comm = "kworker/0:1H", .kernelThread = true},
         "kworker/0:1H",
         "",
         false,
         false,
         "kworker/0:1H"},
        {{.comm = "other-user"}, "other-user", "", false, false, "other-user"}, // exe unreadable
        // The path of an interpreter or a loader is kept, but does not name it.
        {{.comm = "backup.sh", .exe = "/usr/bin/bash"},
         "backup.sh",
         "/usr/bin/bash",
         false,
         false,
         "backup.sh"},
        {{.comm = "notepad.exe", .exe = "/usr/bin/wine64-preloader"},
         "notepad.exe",
         "/usr/bin/wine64-preloader",
         false,
         false,
         "notepad.exe"},
        {{.comm = "bin", .exe = "/usr/bin/python3"},
         "bin",
         "/usr/bin/python3",
         false,
         false,
         "bin"}, // only the file name counts
        // Whole, however long: fitting it into a record is not the reader's.
        {{.comm = "sleep", .exe = longPath}, "sleep", longPath, true, false, longPath},
        // A zombie, as ps shows it; its exe is gone with the rest of it.
        {{.comm = "sleep", .state = 'Z'}, "sleep <defunct>", "", false, false, "sleep <defunct>"},
        {{.comm = "gnome-shell-cal", .state = 'Z'},
         "gnome-shell-cal <defunct>",
         "",
         false,
         false,
         "gnome-shell-cal <defunct>"},
    };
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
    const auto processes = ReadProcesses();
    ASSERT_TRUE(processes.has_value());
    const auto rows = ByPid(*processes);

    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.p.comm);
        const auto it = rows.find(static_cast<DWORD>(100 + i));
        ASSERT_NE(it, rows.end());
        const Process& p = it->second;
        EXPECT_EQ(p.ppid, i);
        EXPECT_EQ(p.threads, i + 1);
        EXPECT_EQ(p.priority, i % 2 ? -51 : static_cast<LONG>(i));
        EXPECT_EQ(p.startTime, 1000000007ull * (i + 1));
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.path, c.path);
        EXPECT_EQ(p.pathNamesIt, c.namesIt);
        EXPECT_EQ(p.unlinked, c.unlinked);
        EXPECT_EQ(ListedName(p), c.listed);
        EXPECT_EQ(p.usage, 0u);
        EXPECT_EQ(p.defaultHeap, 0u);
    }
}

TEST(sysinfoProcesses, UnreadableFoldersAreSkippedWhole) {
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

    const auto processes = ReadProcesses();
    ASSERT_TRUE(processes.has_value());
    const auto rows = ByPid(*processes);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(1).path, "/sbin/init");
    EXPECT_EQ(rows.at(300).threads, 2u);

    // The same rules for the processes asked for by PID, which come by PID
    // whatever the order asked in; an ended or broken one is left out.
    const DWORD asked[] = {300, 307, 302, 1, 300, 0, 0xffffffffu};
    const auto some = ReadProcessesOf(asked);
    ASSERT_TRUE(some.has_value());
    ASSERT_EQ(some->size(), 2u);
    EXPECT_EQ((*some)[0].pid, 1u);
    EXPECT_EQ((*some)[0].path, "/sbin/init");
    EXPECT_EQ((*some)[1].pid, 300u);
}

TEST(sysinfoProcesses, MissingRootGivesNoTable) {
    FakeProc proc;
    SetProcRoot(proc.Root() + "/absent");
    EXPECT_FALSE(ReadProcesses().has_value());
    const DWORD asked[] = {1};
    EXPECT_FALSE(ReadProcessesOf(asked).has_value());
}
