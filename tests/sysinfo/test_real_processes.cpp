// The services against the real /proc, on child processes this test starts and
// ends itself.

#include "support/fake_proc.h"
#include "support/forked_child.h"
#include "support/temp_dir.h"
#include "sysinfo/linux/proc_io.h"
#include "sysinfo/procroot.h"
#include "sysinfo/toolhelp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gnu/libc-version.h>
#include <memory>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sysinfo;

namespace {

void* Idle(void*) {
    for (;;)
        ::pause();
}

// A forked copy of this test that runs `threads` threads in all and waits to be
// killed.
class Child : public testsupport::ForkedChild {
public:
    explicit Child(int threads)
        : ForkedChild([threads] {
              for (int i = 1; i < threads; ++i) {
                  pthread_t t;
                  ::pthread_create(&t, nullptr, Idle, nullptr);
              }
              return true;
          }) {}
};

std::string SelfExe() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// The name this program runs under, which its forks share.
std::string SelfComm() {
    std::string comm;
    std::getline(std::ifstream("/proc/self/comm"), comm);
    return comm;
}

std::optional<Process> FindProcess(pid_t pid) {
    const auto processes = ReadProcesses();
    EXPECT_TRUE(processes.has_value());
    if (!processes)
        return std::nullopt;
    for (const Process& p : *processes)
        if (p.pid == static_cast<DWORD>(pid))
            return p;
    return std::nullopt;
}

class sysinfoRealProcess : public testing::Test {
protected:
    void SetUp() override { SetProcRoot("/proc"); }
};

} // namespace

TEST_F(sysinfoRealProcess, ChildIsListedThenKilledThroughItsHandle) {
    Child child(4);
    ASSERT_GT(child.Pid(), 0);

    const auto row = FindProcess(child.Pid());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->ppid, static_cast<DWORD>(::getpid()));
    EXPECT_EQ(row->threads, 4u);
    EXPECT_EQ(row->name, SelfComm());
    EXPECT_EQ(row->path, SelfExe());
    EXPECT_TRUE(row->pathNamesIt) << "same program, so comm begins its file name";
    EXPECT_FALSE(row->unlinked);
    EXPECT_NE(row->startTime, 0u);
    const DWORD asked[] = {static_cast<DWORD>(child.Pid())};
    const auto one = ReadProcessesOf(asked);
    ASSERT_TRUE(one.has_value());
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ(one->front().startTime, row->startTime);

    const HANDLE h = OpenProcess(PROCESS_ALL_ACCESS, 0, static_cast<DWORD>(child.Pid()));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetProcessStartTime(h), row->startTime);
    EXPECT_NE(TerminateProcess(h, 1), 0);
    const int status = child.Reap();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // Reaped: its PID may now name another process, so nothing is known.
    EXPECT_EQ(GetProcessStartTime(h), 0u);
    EXPECT_EQ(TerminateProcess(h, 1), 0);
    EXPECT_EQ(CloseHandle(h), 1);
    EXPECT_EQ(TerminateProcess(h, 1), 0);
}

TEST_F(sysinfoRealProcess, OpenProcessOfNoProcessFails) {
    pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, 0, static_cast<DWORD>(gone)), nullptr);
    EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, 0, 0), nullptr);
    EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, 0, 0xffffffffu), nullptr);
}

TEST_F(sysinfoRealProcess, OwnModulesStartWithTheExecutable) {
    Child child(1); // maps the same files, so they count twice system-wide
    ASSERT_GT(child.Pid(), 0);

    std::vector<Module> modules;
    ASSERT_EQ(ReadModules(0, modules), Access::Ok) << "0 is this process";
    ASSERT_FALSE(modules.empty());
    UsageCount count;
    CountUsers(modules, count);
    const Module& exe = modules.front();
    EXPECT_EQ(exe.path, SelfExe());
    EXPECT_EQ(exe.pid, static_cast<DWORD>(::getpid()));
    EXPECT_EQ(exe.state, FileState::Current);
    EXPECT_TRUE(exe.file.Known());
    EXPECT_GE(exe.users.value_or(0), 2u);
    const auto inside = [](const Module& m, const void* p) {
        const auto a = reinterpret_cast<std::uintptr_t>(p);
        return a >= m.base && a < m.base + m.size;
    };
    EXPECT_TRUE(inside(exe, reinterpret_cast<const void*>(&SelfExe)));

    bool libc = false;
    for (const Module& m : modules) {
        if (m.name.starts_with("libc.so")) {
            libc = true;
            EXPECT_TRUE(inside(m, reinterpret_cast<const void*>(&gnu_get_libc_version)));
            EXPECT_GE(m.mappings.value_or(0), 2u);
            EXPECT_GE(m.users.value_or(0), 2u);
        }
    }
    EXPECT_TRUE(libc);
}

// A zombie has ended but is still listed until its parent collects it: ps shows
// it as "name <defunct>", and so does the list. Ending it reports success, for
// there is nothing left to end.
TEST_F(sysinfoRealProcess, AZombieIsNamedAsPsNamesItAndCountsAsEnded) {
    struct Zombie {
        pid_t pid = ::fork();
        ~Zombie() {
            if (pid > 0)
                ::waitpid(pid, nullptr, 0);
        }
    } zombie;
    if (zombie.pid == 0)
        ::_exit(7);
    ASSERT_GT(zombie.pid, 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(zombie.pid), &info, WEXITED | WNOWAIT), 0);

    const auto row = FindProcess(zombie.pid);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->name, SelfComm() + " <defunct>");
    EXPECT_EQ(ListedName(*row), SelfComm() + " <defunct>");

    const HANDLE h = OpenProcess(PROCESS_ALL_ACCESS, 0, static_cast<DWORD>(zombie.pid));
    ASSERT_NE(h, nullptr);
    EXPECT_NE(TerminateProcess(h, 0), 0);
    EXPECT_EQ(CloseHandle(h), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(zombie.pid, &status, 0), zombie.pid);
    zombie.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "it had ended by itself";
}

// No signal ends a kernel thread, so it cannot be opened for ending. The tree
// says our own child is one; the same child as an ordinary process opens.
TEST_F(sysinfoRealProcess, AKernelThreadCannotBeOpened) {
    Child child(1);
    ASSERT_GT(child.Pid(), 0);
    testsupport::FakeProc proc;
    for (const bool kernelThread : {true, false}) {
        proc.AddProcess({.pid = child.Pid(), .comm = "kworker/0:2", .kernelThread = kernelThread});
        SetProcRoot(proc.Root());
        const HANDLE h = OpenProcess(PROCESS_ALL_ACCESS, 0, static_cast<DWORD>(child.Pid()));
        EXPECT_EQ(h != nullptr, !kernelThread) << "kernel thread: " << kernelThread;
        CloseHandle(h);
    }
    EXPECT_EQ(::waitpid(child.Pid(), nullptr, WNOHANG), 0) << "still running";
}

// The wait for an end gives up at its limit, and sees an end once there is one.
TEST_F(sysinfoRealProcess, TheWaitForAnEndIsBounded) {
    Child child(1);
    ASSERT_GT(child.Pid(), 0);
    const linuxio::UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, child.Pid(), 0u)));
    ASSERT_TRUE(fd);
    EXPECT_FALSE(linuxio::WaitReadable(fd.Get(), std::chrono::milliseconds(50)));
    ::kill(child.Pid(), SIGKILL);
    EXPECT_TRUE(linuxio::WaitReadable(fd.Get(), std::chrono::seconds(30)));
    child.Reap();
    EXPECT_TRUE(linuxio::WaitReadable(fd.Get(), std::chrono::milliseconds(0)));
}

// The init of a PID namespace ignores SIGKILL sent from inside it. The test
// makes such a namespace, whose init is its own grandchild, and ends that init
// from a process inside: the signal is accepted, the process stays, and that
// must be reported as a failure.
TEST_F(sysinfoRealProcess, AProcessThatOutlivesTheSignalIsNotReportedEnded) {
    // The namespace sees the outer /proc, where PID 1 is another process.
    testsupport::FakeProc proc;
    proc.AddProcess({.pid = 1, .comm = "init"});
    enum : int { kNotEnded = 10, kEnded, kCannotOpen, kNoNamespace, kBroken };
    const pid_t outer = ::fork();
    if (outer == 0) {
        if (::unshare(CLONE_NEWPID) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0)
            ::_exit(kNoNamespace);
        const pid_t init = ::fork();
        if (init == 0) {
            if (::getpid() != 1)
                ::_exit(kBroken);
            const pid_t ender = ::fork();
            if (ender == 0) {
                SetProcRoot(proc.Root());
                const HANDLE h = OpenProcess(PROCESS_ALL_ACCESS, 0, 1);
                if (h == nullptr)
                    ::_exit(kCannotOpen);
                ::_exit(TerminateProcess(h, 0) ? kEnded : kNotEnded);
            }
            int status = 0;
            if (ender < 0 || ::waitpid(ender, &status, 0) != ender || !WIFEXITED(status))
                ::_exit(kBroken);
            ::_exit(WEXITSTATUS(status));
        }
        int status = 0;
        if (init < 0 || ::waitpid(init, &status, 0) != init)
            ::_exit(kBroken);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            ::_exit(kEnded);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : kBroken);
    }
    ASSERT_GT(outer, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(outer, &status, 0), outer);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoNamespace)
        GTEST_SKIP() << "no PID namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), kNotEnded)
        << "10: not ended, 11: reported ended, 12: not opened, 14: broken";
}

// The pass over many processes gives each the list ReadModules gives it: for
// children that map a library of the test's own, one whose file was then
// replaced and one whose file was deleted; a process that ended is gone.
TEST_F(sysinfoRealProcess, OnePassGivesEachProcessItsOwnList) {
    testsupport::TempDir dir("drovik-pass");
    const std::string folder = std::filesystem::canonical(dir.Path()).string();
    const std::string self = SelfExe();
    ASSERT_FALSE(self.empty());
    const auto mapAsCode = [](const std::string& path) {
        return std::make_unique<testsupport::ForkedChild>(testsupport::MapAsCode(path));
    };
    struct Case {
        const char* name;
        FileState state;
    };
    const Case cases[] = {{"libkept.so", FileState::Current},
                          {"libreplaced.so", FileState::Replaced},
                          {"libdeleted.so", FileState::Deleted}};
    std::vector<std::unique_ptr<testsupport::ForkedChild>> children;
    std::vector<DWORD> pids;
    for (const Case& c : cases) {
        const std::string lib = folder + "/" + c.name;
        std::ofstream(lib, std::ios::binary) << std::string(4096, c.name[3]);
        children.push_back(mapAsCode(lib));
        ASSERT_GT(children.back()->Pid(), 0) << c.name;
        pids.push_back(static_cast<DWORD>(children.back()->Pid()));
    }
    std::ofstream(folder + "/libreplaced.so.new") << "another file";
    ASSERT_EQ(
        std::rename((folder + "/libreplaced.so.new").c_str(), (folder + "/libreplaced.so").c_str()),
        0);
    ASSERT_EQ(::unlink((folder + "/libdeleted.so").c_str()), 0);

    const auto processes = ReadProcessesOf(pids);
    ASSERT_TRUE(processes.has_value());
    ASSERT_EQ(processes->size(), std::size(cases));
    // Each in the order of the cases, and the first once more at the end: by
    // then it has ended, and its record outlives it.
    std::vector<Process> records;
    for (std::size_t i = 0; i <= std::size(cases); ++i)
        for (const Process& p : *processes)
            if (p.pid == pids[i % std::size(cases)])
                records.push_back(p);
    ASSERT_EQ(records.size(), std::size(cases) + 1);
    std::vector<const Process*> chosen;
    for (const Process& p : records)
        chosen.push_back(&p);

    std::vector<std::pair<Access, std::vector<Module>>> got;
    ReadModulesOf(chosen, [&](const Process& p, Access access, std::vector<Module>& modules) {
        EXPECT_EQ(&p, chosen[got.size()]) << "in the order given";
        got.emplace_back(access, modules);
        if (got.size() == std::size(cases))
            children.front().reset();
    });
    ASSERT_EQ(got.size(), chosen.size());
    EXPECT_EQ(got.back().first, Access::Gone);
    EXPECT_TRUE(got.back().second.empty());

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string lib = folder + "/" + cases[i].name;
        ASSERT_EQ(got[i].first, Access::Ok);
        const std::vector<Module>& modules = got[i].second;
        ASSERT_FALSE(modules.empty());
        EXPECT_EQ(modules.front().path, self) << "the executable first";
        const auto it = std::find_if(modules.begin(), modules.end(),
                                     [&](const Module& m) { return m.path == lib; });
        ASSERT_NE(it, modules.end());
        EXPECT_EQ(it->state, cases[i].state);
        EXPECT_EQ(it->unlinked, cases[i].state != FileState::Current);
        if (i == 0)
            continue; // ended by now
        std::vector<Module> alone;
        ASSERT_EQ(ReadModules(pids[i], alone), Access::Ok);
        ASSERT_EQ(alone.size(), modules.size());
        for (std::size_t k = 0; k < alone.size(); ++k) {
            SCOPED_TRACE(alone[k].path);
            EXPECT_EQ(modules[k].path, alone[k].path);
            EXPECT_EQ(modules[k].name, alone[k].name);
            EXPECT_EQ(modules[k].file, alone[k].file);
            EXPECT_EQ(modules[k].base, alone[k].base);
            EXPECT_EQ(modules[k].size, alone[k].size);
            EXPECT_EQ(modules[k].mappings, alone[k].mappings);
            EXPECT_EQ(modules[k].state, alone[k].state);
            EXPECT_EQ(modules[k].unlinked, alone[k].unlinked);
            EXPECT_EQ(modules[k].mapping.start, alone[k].mapping.start);
            EXPECT_EQ(modules[k].mapping.end, alone[k].mapping.end);
            EXPECT_EQ(modules[k].mapping.base, alone[k].mapping.base);
        }
    }
}
