// The services against the real /proc, on child processes this test starts and
// ends itself.

#include "sysinfo/procroot.h"
#include "sysinfo/toolhelp.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <gnu/libc-version.h>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace sysinfo;

namespace {

void* Idle(void*) {
    for (;;)
        ::pause();
}

// A forked copy of this test that runs `threads` threads in all and waits to be
// killed. Ended and reaped when the object goes, unless the test reaped it.
class Child {
public:
    explicit Child(int threads) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            for (int i = 1; i < threads; ++i) {
                pthread_t t;
                ::pthread_create(&t, nullptr, Idle, nullptr);
            }
            const char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            Idle(nullptr);
        }
        ::close(ready[1]);
        char byte = 0;
        if (pid_ > 0 && ::read(ready[0], &byte, 1) != 1)
            pid_ = -1;
        ::close(ready[0]);
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }

    // The wait status.
    int Reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
};

std::string SelfExe() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

struct Found {
    PROCESSENTRY32 entry;
    std::uint64_t start;
};

std::optional<Found> FindInSnapshot(pid_t pid) {
    const HANDLE h = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    std::optional<Found> found;
    PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    for (BOOL ok = Process32First(h, &pe); ok; ok = Process32Next(h, &pe))
        if (pe.th32ProcessID == static_cast<DWORD>(pid))
            found = Found{pe, Process32StartTime(h)};
    CloseHandle(h);
    return found;
}

class sysinfoRealProcess : public testing::Test {
protected:
    void SetUp() override { SetProcRoot("/proc"); }
};

} // namespace

TEST_F(sysinfoRealProcess, ChildIsListedThenKilledThroughItsHandle) {
    Child child(4);
    ASSERT_GT(child.Pid(), 0);

    const auto row = FindInSnapshot(child.Pid());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->entry.th32ParentProcessID, static_cast<DWORD>(::getpid()));
    EXPECT_EQ(row->entry.cntThreads, 4u);
    EXPECT_EQ(row->entry.szExeFile, SelfExe()); // same program, so comm matches its name
    EXPECT_NE(row->start, 0u);

    const HANDLE h = OpenProcess(PROCESS_ALL_ACCESS, 0, static_cast<DWORD>(child.Pid()));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetProcessStartTime(h), row->start);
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

    const HANDLE h = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    MODULEENTRY32 me{};
    me.dwSize = sizeof me;
    ASSERT_NE(Module32First(h, &me), 0);
    EXPECT_EQ(me.szExePath, SelfExe());
    EXPECT_EQ(me.th32ProcessID, static_cast<DWORD>(::getpid()));
    EXPECT_GE(me.GlblcntUsage, 2u);
    const auto inside = [](const MODULEENTRY32& m, const void* p) {
        const auto a = reinterpret_cast<std::uintptr_t>(p);
        const auto base = reinterpret_cast<std::uintptr_t>(m.modBaseAddr);
        return a >= base && a < base + m.modBaseSize;
    };
    EXPECT_TRUE(inside(me, reinterpret_cast<const void*>(&SelfExe)));

    bool libc = false;
    while (Module32Next(h, &me)) {
        if (std::string(me.szModule).starts_with("libc.so")) {
            libc = true;
            EXPECT_TRUE(inside(me, reinterpret_cast<const void*>(&gnu_get_libc_version)));
            EXPECT_GE(me.ProccntUsage, 2u);
            EXPECT_GE(me.GlblcntUsage, 2u);
        }
    }
    EXPECT_TRUE(libc);
    EXPECT_EQ(CloseHandle(h), 1);
}
