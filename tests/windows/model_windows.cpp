// The model on a real kernel32 (CI runs it under Wine): the processes and
// modules the reader fills for children of our own, which file each module
// is, and the searches and counts that go by that identity. Only processes
// these tests started are signalled.

#include "sysinfo/model.h"

#include "child_process.h"
#include "common/wide_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using common::WideFromUtf8;

bool SamePath(const std::string& a, const std::string& b) {
    const std::wstring wa = WideFromUtf8(a), wb = WideFromUtf8(b);
    return ::CompareStringOrdinal(wa.c_str(), -1, wb.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Which file a path names, told by the system apart from the reader.
sysinfo::FileId IdentityAt(const std::string& path) {
    const wintest::UniqueHandle file(
        ::CreateFileW(WideFromUtf8(path).c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (file.get() == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(file.get(), &info))
        return {};
    return {info.dwVolumeSerialNumber,
            std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

std::uint64_t CreationTime(HANDLE process) {
    FILETIME creation{}, exit{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &creation, &exit, &kernel, &user))
        return 0;
    return std::uint64_t{creation.dwHighDateTime} << 32 | creation.dwLowDateTime;
}

std::vector<sysinfo::Module> ModulesOf(DWORD pid) {
    std::vector<sysinfo::Module> modules;
    EXPECT_EQ(sysinfo::ReadModules(pid, modules), sysinfo::Access::Ok) << pid;
    return modules;
}

const sysinfo::Module* Named(const std::vector<sysinfo::Module>& modules, const std::string& name) {
    const auto it = std::find_if(modules.begin(), modules.end(),
                                 [&](const sysinfo::Module& m) { return SamePath(m.name, name); });
    return it != modules.end() ? &*it : nullptr;
}

std::vector<sysinfo::Module> FoundFor(const std::string& argument, DWORD pid) {
    std::string error;
    const std::optional<sysinfo::FileQuery> query = sysinfo::MakeFileQuery(argument, error);
    EXPECT_TRUE(query) << argument << ": " << error;
    if (!query)
        return {};
    const sysinfo::Search search = sysinfo::FindLoadedFiles({*query});
    EXPECT_TRUE(search.ok);
    std::vector<sysinfo::Module> found;
    for (const sysinfo::Module& m : search.found)
        if (m.pid == pid)
            found.push_back(m);
    return found;
}

TEST(model_windows, ProcessesCarryTheirPathAndStartTime) {
    const wintest::ScratchFolder folder("drovik-model");
    const std::string program = folder.CopyOfChild("자식-παιδί.exe");
    const wintest::Child child(program);

    const auto all = sysinfo::ReadProcesses();
    ASSERT_TRUE(all);
    const auto it = std::find_if(all->begin(), all->end(),
                                 [&](const sysinfo::Process& p) { return p.pid == child.Id(); });
    ASSERT_NE(it, all->end());
    EXPECT_EQ(it->name, "자식-παιδί.exe");
    EXPECT_TRUE(SamePath(it->path, program)) << it->path;
    EXPECT_TRUE(it->pathNamesIt);
    EXPECT_EQ(sysinfo::ListedName(*it), it->path);
    EXPECT_EQ(it->ppid, ::GetCurrentProcessId());
    EXPECT_GE(it->threads, 1u);
    EXPECT_NE(it->startTime, 0u);
    EXPECT_EQ(it->startTime, CreationTime(child.Process()));

    // Only the processes asked for, and none for an ID no process has
    // (identifiers are multiples of four).
    const sysinfo::DWORD pids[] = {child.Id(), 0xFFFFFFF1};
    const auto some = sysinfo::ReadProcessesOf(pids);
    ASSERT_TRUE(some);
    ASSERT_EQ(some->size(), 1u);
    EXPECT_EQ(some->front().pid, child.Id());
    EXPECT_EQ(some->front().startTime, it->startTime);
}

TEST(model_windows, ModulesAreWholeWithTheirFiles) {
    const wintest::Child child;
    const std::vector<sysinfo::Module> modules = ModulesOf(child.Id());
    ASSERT_GE(modules.size(), 3u);
    EXPECT_TRUE(SamePath(modules[0].name, "toolhelp_child.exe")) << modules[0].name;
    EXPECT_TRUE(SamePath(modules[0].path, wintest::ChildPath())) << modules[0].path;
    for (const sysinfo::Module& m : modules) {
        SCOPED_TRACE(m.path);
        EXPECT_EQ(m.pid, child.Id());
        EXPECT_NE(m.base, 0u);
        EXPECT_GT(m.size, 0u);
        EXPECT_TRUE(SamePath(m.path.substr(m.path.size() - m.name.size()), m.name));
        // Each is the file at its path, which nothing has replaced.
        EXPECT_EQ(m.state, sysinfo::FileState::Current);
        EXPECT_FALSE(m.loadedVersion);
        EXPECT_TRUE(m.file.Known());
        EXPECT_EQ(m.file, IdentityAt(m.path));
        // The system's record as it gives it, for the window program; the
        // users are counted apart, the mappings not known.
        EXPECT_TRUE(m.systemRecord);
        EXPECT_FALSE(m.users);
        EXPECT_FALSE(m.mappings);
    }
    ASSERT_NE(Named(modules, "kernel32.dll"), nullptr);
    EXPECT_NE(Named(modules, "kernel32.dll")->file, modules[0].file);

    // The idle process has ID 0, whose modules nobody may read; an ID that
    // no process has names none.
    std::vector<sysinfo::Module> none{sysinfo::Module{}};
    EXPECT_EQ(sysinfo::ReadModules(0, none), sysinfo::Access::Denied);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(sysinfo::ReadModules(0xFFFFFFF1, none), sysinfo::Access::Gone);
    EXPECT_TRUE(none.empty());
}

// A file is the same file through any of its names: a hard link, its short
// (8.3) name, another case, "/" for "\".
TEST(model_windows, AnyNameOfAFileFindsItsUsers) {
    const wintest::ScratchFolder folder("drovik model names");
    const std::string program = folder.CopyOfChild("a long program name.exe");
    const std::string link = folder.File("another name.exe");
    ASSERT_TRUE(
        ::CreateHardLinkW(WideFromUtf8(link).c_str(), WideFromUtf8(program).c_str(), nullptr))
        << ::GetLastError();
    const wintest::Child child(program);
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD n = ::GetShortPathNameW(WideFromUtf8(program).c_str(), shortPath, MAX_PATH);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
    std::string slashed = program;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::string upper = program;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });

    const sysinfo::FileId file = IdentityAt(program);
    ASSERT_TRUE(file.Known());
    for (const std::string& name :
         {link, common::Utf8FromWide(std::wstring_view(shortPath, n)), slashed, upper}) {
        SCOPED_TRACE(name);
        std::string error;
        const auto query = sysinfo::MakeFileQuery(name, error);
        ASSERT_TRUE(query) << error;
        EXPECT_EQ(query->file, file);
        const std::vector<sysinfo::Module> found = FoundFor(name, child.Id());
        ASSERT_EQ(found.size(), 1u);
        // Found as the process loaded it, under its own name.
        EXPECT_TRUE(SamePath(found[0].path, program)) << found[0].path;
        EXPECT_EQ(found[0].file, file);
        EXPECT_EQ(found[0].state, sysinfo::FileState::Current);
    }
    // A copy is another file, though it has the same name and contents.
    const std::string copy = folder.MakeFolders("copy") + "\\a long program name.exe";
    ASSERT_TRUE(::CopyFileW(WideFromUtf8(program).c_str(), WideFromUtf8(copy).c_str(), TRUE));
    EXPECT_TRUE(FoundFor(copy, child.Id()).empty());
}

// Users are processes, each counted once per file whatever name it loaded
// the file by; an image whose file was replaced is a file of its own.
TEST(model_windows, UsersAreCountedOncePerFile) {
    const wintest::ScratchFolder folder("drovik-model-users");
    const std::string shared = folder.CopyOfChild("shared.exe");
    const std::string link = folder.File("linked.exe");
    ASSERT_TRUE(
        ::CreateHardLinkW(WideFromUtf8(link).c_str(), WideFromUtf8(shared).c_str(), nullptr))
        << ::GetLastError();
    const std::string alone = folder.CopyOfChild("alone.exe");
    const std::string dll = folder.File("probe.dll");
    const auto copy = [](const std::string& from, const std::string& to) {
        return ::CopyFileW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), TRUE) != 0;
    };
    ASSERT_TRUE(copy(wintest::ProgramFolder() + "probe_dll_1.dll", dll));
    const wintest::Child first(shared, dll), second(link, dll), third(alone);
    // As an updater does: the loaded DLL moved aside, another build put in
    // its place, and loaded by a process of its own.
    ASSERT_TRUE(::MoveFileExW(WideFromUtf8(dll).c_str(),
                              WideFromUtf8(folder.File("probe-old.dll")).c_str(), 0))
        << ::GetLastError();
    ASSERT_TRUE(copy(wintest::ProgramFolder() + "probe_dll_2.dll", dll));
    const wintest::Child fourth(alone, dll);

    sysinfo::UsageCount count;
    const auto users = [&](DWORD pid, const std::string& name) -> std::optional<sysinfo::DWORD> {
        std::vector<sysinfo::Module> modules = ModulesOf(pid);
        sysinfo::CountUsers(modules, count);
        const sysinfo::Module* m = Named(modules, name);
        EXPECT_NE(m, nullptr) << name << " in " << pid;
        return m != nullptr ? m->users : std::nullopt;
    };
    EXPECT_EQ(users(first.Id(), "shared.exe"), 2u);
    EXPECT_EQ(users(second.Id(), "linked.exe"), 2u);
    EXPECT_EQ(users(third.Id(), "alone.exe"), 2u);
    EXPECT_EQ(users(first.Id(), "probe.dll"), 2u) << "the old build";
    EXPECT_EQ(users(fourth.Id(), "probe.dll"), 1u) << "the new build";
    // kernel32.dll: at least the four children and this test.
    EXPECT_GE(users(first.Id(), "kernel32.dll").value_or(0), 5u);

    std::vector<sysinfo::Module> modules = ModulesOf(first.Id());
    const sysinfo::Module* old = Named(modules, "probe.dll");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->state, sysinfo::FileState::Replaced);
    EXPECT_NE(old->file, IdentityAt(dll));
    ASSERT_TRUE(old->loadedVersion);
    EXPECT_EQ(old->loadedVersion->version, "1.2.3.4");
    const std::vector<sysinfo::Module> newer = ModulesOf(fourth.Id());
    const sysinfo::Module* now = Named(newer, "probe.dll");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->state, sysinfo::FileState::Current);
    EXPECT_EQ(now->file, IdentityAt(dll));

    const sysinfo::Search stale = sysinfo::FindStaleFiles();
    ASSERT_TRUE(stale.ok);
    std::vector<DWORD> pids;
    for (const sysinfo::Module& m : stale.found)
        if (SamePath(m.path, dll))
            pids.push_back(m.pid);
    EXPECT_EQ(pids, (std::vector<DWORD>{std::min(first.Id(), second.Id()),
                                        std::max(first.Id(), second.Id())}));
}

// The pass over many processes gives each the list ReadModules gives it, a
// DLL replaced after it was loaded included; a process that ended is gone.
TEST(model_windows, OnePassGivesEachProcessItsOwnList) {
    const wintest::ScratchFolder folder("drovik-model-pass");
    const std::string program = folder.CopyOfChild("pass.exe");
    const std::string dll = folder.File("probe.dll");
    const auto copy = [](const std::string& from, const std::string& to) {
        return ::CopyFileW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), TRUE) != 0;
    };
    ASSERT_TRUE(copy(wintest::ProgramFolder() + "probe_dll_1.dll", dll));
    const wintest::Child older(program, dll);
    ASSERT_TRUE(::MoveFileExW(WideFromUtf8(dll).c_str(),
                              WideFromUtf8(folder.File("probe-old.dll")).c_str(), 0))
        << ::GetLastError();
    ASSERT_TRUE(copy(wintest::ProgramFolder() + "probe_dll_2.dll", dll));
    const wintest::Child newer(program, dll);
    auto leaving = std::make_unique<wintest::Child>(program);

    const sysinfo::DWORD pids[] = {older.Id(), newer.Id(), leaving->Id()};
    const auto processes = sysinfo::ReadProcessesOf(pids);
    ASSERT_TRUE(processes);
    ASSERT_EQ(processes->size(), 3u);
    leaving.reset();
    std::vector<const sysinfo::Process*> chosen;
    for (const sysinfo::Process& p : *processes)
        chosen.push_back(&p);

    std::vector<sysinfo::Access> access;
    std::vector<std::vector<sysinfo::Module>> lists;
    sysinfo::ReadModulesOf(chosen, [&](const sysinfo::Process& p, sysinfo::Access a,
                                       std::vector<sysinfo::Module>& modules) {
        EXPECT_EQ(&p, chosen[access.size()]) << "in the order given";
        access.push_back(a);
        lists.push_back(modules);
    });
    ASSERT_EQ(lists.size(), 3u);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const DWORD pid = chosen[i]->pid;
        SCOPED_TRACE(pid);
        if (pid != older.Id() && pid != newer.Id()) {
            // As the one process's read tells it (Wine refuses the snapshot
            // of a process that ended a moment ago as a denial).
            std::vector<sysinfo::Module> none;
            EXPECT_NE(access[i], sysinfo::Access::Ok);
            EXPECT_EQ(access[i], sysinfo::ReadModules(pid, none));
            EXPECT_TRUE(lists[i].empty());
            continue;
        }
        EXPECT_EQ(access[i], sysinfo::Access::Ok);
        const sysinfo::Module* probe = Named(lists[i], "probe.dll");
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->state, pid == older.Id() ? sysinfo::FileState::Replaced
                                                  : sysinfo::FileState::Current);
        const std::vector<sysinfo::Module> alone = ModulesOf(pid);
        ASSERT_EQ(alone.size(), lists[i].size());
        for (std::size_t k = 0; k < alone.size(); ++k) {
            const sysinfo::Module& a = alone[k];
            const sysinfo::Module& b = lists[i][k];
            SCOPED_TRACE(a.path);
            EXPECT_EQ(b.path, a.path);
            EXPECT_EQ(b.name, a.name);
            EXPECT_EQ(b.base, a.base);
            EXPECT_EQ(b.size, a.size);
            EXPECT_EQ(b.file, a.file);
            EXPECT_EQ(b.state, a.state);
            ASSERT_EQ(b.loadedVersion.has_value(), a.loadedVersion.has_value());
            if (a.loadedVersion) {
                EXPECT_EQ(b.loadedVersion->version, a.loadedVersion->version);
            }
        }
    }
}

} // namespace
