// ToolHelp over the Windows reader on a real kernel32 (CI runs it under
// Wine): a child of our own is found in a process snapshot, its modules are
// listed, and it is ended through OpenProcess and TerminateProcess. No other
// process is touched.

#include "sysinfo/toolhelp.h"

#include "child_process.h"
#include "support/fake_proc.h"
#include "common/text.h"
#include "common/wide_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// PROCESS_ALL_ACCESS as the program passes it; <windows.h> has a macro of
// that name, which hides the constant of our header.
constexpr sysinfo::DWORD kAllAccess = 0x001F0FFF;

struct ProcessRow {
    sysinfo::PROCESSENTRY32 entry;
    std::uint64_t startTime;
};

// The walk the process list does, keeping each row's start time beside it.
std::vector<ProcessRow> Processes() {
    std::vector<ProcessRow> rows;
    const sysinfo::HANDLE snapshot =
        sysinfo::CreateToolhelp32Snapshot(sysinfo::TH32CS_SNAPPROCESS, 0);
    sysinfo::PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (sysinfo::BOOL more = sysinfo::Process32First(snapshot, &entry); more;
         more = sysinfo::Process32Next(snapshot, &entry))
        rows.push_back({entry, sysinfo::Process32StartTime(snapshot)});
    sysinfo::CloseHandle(snapshot);
    return rows;
}

std::optional<ProcessRow> FindProcess(DWORD pid) {
    for (const ProcessRow& row : Processes())
        if (row.entry.th32ProcessID == pid)
            return row;
    return std::nullopt;
}

std::vector<sysinfo::MODULEENTRY32> Modules(DWORD pid) {
    std::vector<sysinfo::MODULEENTRY32> modules;
    const sysinfo::HANDLE snapshot =
        sysinfo::CreateToolhelp32Snapshot(sysinfo::TH32CS_SNAPMODULE, pid);
    sysinfo::MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (sysinfo::BOOL more = sysinfo::Module32First(snapshot, &entry); more;
         more = sysinfo::Module32Next(snapshot, &entry))
        modules.push_back(entry);
    sysinfo::CloseHandle(snapshot);
    return modules;
}

// The start time the system keeps for a process we hold a handle to of our
// own: ToolHelp's handles are keys of its own table, not the system's.
std::uint64_t CreationTime(HANDLE process) {
    FILETIME creation{}, exit{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &creation, &exit, &kernel, &user))
        return 0;
    return std::uint64_t{creation.dwHighDateTime} << 32 | creation.dwLowDateTime;
}

bool SameName(const char* a, const std::string& b) {
    return ::_stricmp(a, b.c_str()) == 0;
}

bool IsUtf8(const char* text) {
    const int n = static_cast<int>(std::strlen(text));
    return n == 0 ||
           ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, n, nullptr, 0) > 0;
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

TEST(toolhelp_wine, ProcessSnapshotShowsOurChild) {
    const wintest::Child child;
    const std::optional<ProcessRow> row = FindProcess(child.Id());
    ASSERT_TRUE(row) << "child " << child.Id() << " not in the snapshot";
    // The full path, which the process list splits into name and folder.
    EXPECT_TRUE(SameName(row->entry.szExeFile, wintest::ChildPath())) << row->entry.szExeFile;
    EXPECT_EQ(row->entry.th32ParentProcessID, ::GetCurrentProcessId());
    EXPECT_GE(row->entry.cntThreads, 1u);
    // The start time kept beside the row is the one the kill command compares
    // with the process it opens.
    EXPECT_NE(row->startTime, 0u);
    EXPECT_EQ(row->startTime, CreationTime(child.Process()));

    // Our own process is in the same list, under its own file name.
    const std::optional<ProcessRow> self = FindProcess(::GetCurrentProcessId());
    ASSERT_TRUE(self);
    EXPECT_TRUE(SameName(self->entry.szExeFile, wintest::ProgramFolder() + "test_windows.exe"))
        << self->entry.szExeFile;
}

TEST(toolhelp_wine, SmallerRecordIsRefused) {
    // As kernel32 does, a record whose dwSize is smaller than ours is refused.
    const sysinfo::HANDLE snapshot =
        sysinfo::CreateToolhelp32Snapshot(sysinfo::TH32CS_SNAPPROCESS, 0);
    sysinfo::PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry - 4;
    EXPECT_EQ(sysinfo::Process32First(snapshot, &entry), 0);
    EXPECT_EQ(sysinfo::Process32StartTime(snapshot), 0u) << "no record was given out";
    entry.dwSize = sizeof entry;
    EXPECT_NE(sysinfo::Process32First(snapshot, &entry), 0);
    EXPECT_NE(sysinfo::CloseHandle(snapshot), 0);
    EXPECT_EQ(sysinfo::Process32StartTime(snapshot), 0u) << "a closed snapshot is forgotten";
}

TEST(toolhelp_wine, ModuleSnapshotListsExecutableFirst) {
    const wintest::Child child;
    const std::vector<sysinfo::MODULEENTRY32> modules = Modules(child.Id());
    ASSERT_GE(modules.size(), 3u);
    EXPECT_TRUE(SameName(modules[0].szModule, "toolhelp_child.exe")) << modules[0].szModule;
    EXPECT_TRUE(SameName(modules[0].szExePath, wintest::ChildPath())) << modules[0].szExePath;

    bool ntdll = false, kernel32 = false;
    for (const auto& module : modules) {
        EXPECT_EQ(module.th32ProcessID, child.Id()) << module.szModule;
        EXPECT_GT(module.modBaseSize, 0u) << module.szModule;
        // The path ends in the module's name, which the module list splits off.
        const std::string path = module.szExePath;
        const std::size_t nameLength = std::strlen(module.szModule);
        ASSERT_GT(path.size(), nameLength) << path;
        EXPECT_TRUE(SameName(path.c_str() + path.size() - nameLength, module.szModule)) << path;
        EXPECT_EQ(path[path.size() - nameLength - 1], '\\') << path;
        ntdll |= SameName(module.szModule, "ntdll.dll");
        kernel32 |= SameName(module.szModule, "kernel32.dll");
    }
    EXPECT_TRUE(ntdll);
    EXPECT_TRUE(kernel32);

    // Process 0 is the idle process, whose modules nobody may read: the
    // system's snapshot would list the caller's own under its ID.
    EXPECT_TRUE(Modules(0).empty());
    const std::vector<sysinfo::MODULEENTRY32> own = Modules(::GetCurrentProcessId());
    ASSERT_FALSE(own.empty());
    EXPECT_TRUE(SameName(own[0].szModule, "test_windows.exe")) << own[0].szModule;
}

// CI runs this under a German locale too, whose ANSI code page has neither
// Korean nor Greek letters: the names still reach the records whole, in
// UTF-8, and so does every path the system allows whatever its letters.
TEST(toolhelp_wine, NamesOutsideTheCodePageComeThroughAsUtf8) {
    struct Case {
        std::string folders; // inside the scratch folder
        std::string program;
        bool moreBytesThanMaxPath; // in UTF-8
    } cases[] = {
        {"드로빅-Ελλάδα", "자식-παιδί.exe", false},
        // Short in UTF-16, but three bytes a letter in UTF-8: far more bytes
        // than MAX_PATH (and each short enough for a file name of Wine's,
        // which is UTF-8 on the disk).
        {Repeat("가", 49) + "\\" + Repeat("나", 49), "자식.exe", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const wintest::ScratchFolder scratch("drovik");
        const std::string folder = scratch.MakeFolders(c.folders);
        const std::string program = folder + "\\" + c.program;
        const std::wstring wide = common::WideFromUtf8(program);
        ASSERT_LT(wide.size(), std::size_t{MAX_PATH}) << "UTF-16 units";
        ASSERT_EQ(program.size() > MAX_PATH, c.moreBytesThanMaxPath) << program.size() << " bytes";
        ASSERT_TRUE(::CopyFileW(common::WideFromUtf8(wintest::ChildPath()).c_str(), wide.c_str(),
                                TRUE))
            << ::GetLastError();
        const wintest::Child child(program);

        // The process list's record holds the whole path, though the
        // system's snapshot names the file alone.
        const std::optional<ProcessRow> row = FindProcess(child.Id());
        ASSERT_TRUE(row) << c.program;
        EXPECT_EQ(std::string(row->entry.szExeFile), program);
        const common::PathParts shown = common::SplitPath(row->entry.szExeFile);
        EXPECT_EQ(shown.name, c.program);
        EXPECT_EQ(shown.folder, folder + "\\");

        const std::vector<sysinfo::MODULEENTRY32> modules = Modules(child.Id());
        ASSERT_FALSE(modules.empty()) << c.program;
        EXPECT_EQ(std::string(modules[0].szModule), c.program);
        EXPECT_EQ(std::string(modules[0].szExePath), program);
        // The module list splits the path into the folder and the name.
        const common::PathParts parts = common::SplitPath(modules[0].szExePath);
        EXPECT_EQ(parts.folder, folder + "\\");
        EXPECT_EQ(parts.name, c.program);
        for (const auto& module : modules) {
            EXPECT_TRUE(IsUtf8(module.szModule)) << module.szModule;
            EXPECT_TRUE(IsUtf8(module.szExePath)) << module.szExePath;
        }
    }
    for (const ProcessRow& row : Processes())
        EXPECT_TRUE(IsUtf8(row.entry.szExeFile)) << row.entry.szExeFile;
}

TEST(toolhelp_wine, EndsTheChildItStarted) {
    wintest::Child child;
    const std::optional<ProcessRow> row = FindProcess(child.Id());
    ASSERT_TRUE(row);

    // The kill command's steps: open with every right, check that the ID
    // still names the row's process, end it with exit code 0, close.
    const sysinfo::HANDLE process = sysinfo::OpenProcess(kAllAccess, 1, child.Id());
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(sysinfo::GetProcessStartTime(process), row->startTime);
    EXPECT_NE(sysinfo::TerminateProcess(process, 0), 0);
    EXPECT_NE(sysinfo::CloseHandle(process), 0);

    ASSERT_EQ(::WaitForSingleObject(child.Process(), 10 * 1000), WAIT_OBJECT_0);
    DWORD exitCode = 1234;
    ASSERT_TRUE(::GetExitCodeProcess(child.Process(), &exitCode));
    EXPECT_EQ(exitCode, 0u) << "3 would mean it ran out its time instead";

    // A process object lives on while a handle to it is open; once the last
    // one is closed it leaves the list.
    child.Release();
    EXPECT_FALSE(FindProcess(child.Id())) << "ended child still listed";
}

// An opened process is a handle of the ToolHelp table, as a snapshot is: each
// call takes only the kind it is for, and a closed one reaches nothing.
TEST(toolhelp_wine, OpenedProcessesAreHandlesOfTheTable) {
    const wintest::Child child;
    const sysinfo::HANDLE process = sysinfo::OpenProcess(kAllAccess, 1, child.Id());
    ASSERT_NE(process, nullptr);
    EXPECT_NE(sysinfo::GetProcessStartTime(process), 0u);

    const sysinfo::HANDLE snapshot =
        sysinfo::CreateToolhelp32Snapshot(sysinfo::TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    EXPECT_EQ(sysinfo::GetProcessStartTime(snapshot), 0u);
    EXPECT_EQ(sysinfo::TerminateProcess(snapshot, 0), 0);
    sysinfo::PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    EXPECT_EQ(sysinfo::Process32First(process, &entry), 0) << "a process is no snapshot";
    EXPECT_NE(sysinfo::CloseHandle(snapshot), 0);

    EXPECT_NE(sysinfo::CloseHandle(process), 0);
    EXPECT_EQ(sysinfo::CloseHandle(process), 0) << "closed twice";
    EXPECT_EQ(sysinfo::GetProcessStartTime(process), 0u);
    EXPECT_EQ(sysinfo::TerminateProcess(process, 0), 0);
    EXPECT_EQ(::WaitForSingleObject(child.Process(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "a closed handle ended the child";
}

// A path longer than the record holds is left out whole: the record shows
// the program's short name, and the model keeps the path.
TEST(toolhelp_wine, PathLongerThanTheRecordIsLeftOut) {
    const std::string folder = "C:\\" + Repeat("a", 200) + "\\" + Repeat("b", 200) + "\\" +
                               Repeat("c", 200) + "\\" + Repeat("d", 200);
    const std::string program = folder + "\\long.exe";
    ASSERT_GE(program.size(), sizeof(sysinfo::PROCESSENTRY32{}.szExeFile));
    testsupport::FakeProc proc;
    proc.AddProcess({.pid = 8, .ppid = 4, .comm = "long.exe", .exe = program});
    proc.AddProcess({.pid = 12, .ppid = 4, .comm = "short.exe", .exe = "C:\\apps\\short.exe"});
    proc.Use();

    const auto processes = sysinfo::ReadProcesses();
    ASSERT_TRUE(processes);
    ASSERT_EQ(processes->size(), 2u);
    EXPECT_EQ(processes->at(0).path, program);
    EXPECT_EQ(processes->at(0).name, "long.exe");
    const std::optional<ProcessRow> row = FindProcess(8);
    ASSERT_TRUE(row);
    EXPECT_STREQ(row->entry.szExeFile, "long.exe");
    const std::optional<ProcessRow> other = FindProcess(12);
    ASSERT_TRUE(other);
    EXPECT_STREQ(other->entry.szExeFile, "C:\\apps\\short.exe");
}

TEST(toolhelp_wine, StaleIdDoesNotReachAnotherProcess) {
    DWORD pid = 0;
    std::uint64_t startTime = 0;
    {
        const wintest::Child child;
        pid = child.Id();
        startTime = CreationTime(child.Process());
        ASSERT_NE(startTime, 0u);
    }
    // Once the child has ended its ID opens nothing; or the ended child
    // itself, while the system still holds it; or, if the ID has gone to a
    // new process already, one with another start time, which the kill
    // command therefore leaves alone.
    const sysinfo::HANDLE process = sysinfo::OpenProcess(kAllAccess, 1, pid);
    if (process != nullptr) {
        if (sysinfo::GetProcessStartTime(process) == startTime) {
            EXPECT_EQ(::WaitForSingleObject(process, 0), WAIT_OBJECT_0) << "child still runs";
        }
        sysinfo::CloseHandle(process);
    }
    // Identifiers are multiples of four, so this one never names a process.
    EXPECT_EQ(sysinfo::OpenProcess(kAllAccess, 1, 0xFFFFFFF1), nullptr);
}

} // namespace
