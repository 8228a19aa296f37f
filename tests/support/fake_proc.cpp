#include "support/fake_proc.h"

#include <cstdio>

// The tree on the disk is Linux's; the Windows table is fake_proc_windows.cpp.
#ifndef _WIN32
#include "sysinfo/procroot.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>
#endif

namespace testsupport {

#ifndef _WIN32

namespace fs = std::filesystem;

FakeProc::FakeProc() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/drovik-fakeproc-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    root_ = name.data();
}

FakeProc::~FakeProc() {
    if (sysinfo::ProcRoot() == root_)
        sysinfo::SetProcRoot("/proc");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string FakeProc::ProcessDir(int pid) const {
    return root_ + "/" + std::to_string(pid);
}

void FakeProc::Use() {
    sysinfo::SetProcRoot(root_);
}

namespace {

// The maps lines with one more for each module, in address order.
std::string MapsWithModules(const FakeProcess& p) {
    if (p.modules.empty())
        return p.maps;
    std::vector<std::pair<std::uint64_t, std::string>> lines;
    for (std::size_t at = 0; at < p.maps.size();) {
        const std::size_t end = std::min(p.maps.find('\n', at), p.maps.size());
        const std::string line = p.maps.substr(at, end - at + 1);
        lines.emplace_back(std::stoull(line, nullptr, 16), line);
        at = end + 1;
    }
    for (const FakeModule& m : p.modules)
        lines.emplace_back(
            m.base, FakeProc::MapsLine(m.base, m.base + m.size, "r-xp", "08:01", m.id, m.path));
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string maps;
    for (const auto& line : lines)
        maps += line.second;
    return maps;
}

} // namespace

void FakeProc::AddProcess(const FakeProcess& p) {
    RemoveProcess(p.pid);
    WriteFile(p.pid, "stat", StatLine(p));
    WriteFile(p.pid, "maps", MapsWithModules(p));
    if (!p.cgroup.empty())
        WriteFile(p.pid, "cgroup", p.cgroup);
    if (!p.exe.empty())
        fs::create_symlink(p.exe, ProcessDir(p.pid) + "/exe");
}

void FakeProc::RemoveProcess(int pid) {
    fs::remove_all(ProcessDir(pid));
}

void FakeProc::WriteFile(int pid, std::string_view name, std::string_view content) {
    const std::string dir = ProcessDir(pid);
    fs::create_directories(dir);
    std::ofstream out(dir + "/" + std::string(name), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + dir + "/" + std::string(name));
}

#endif

std::string FakeProc::StatLine(const FakeProcess& p) {
    const int nice = p.priority >= 0 ? p.priority - 20 : 0;
    char tail[512];
    // (3) state .. (24) rss, with plausible values for the fields nobody reads.
    const unsigned flags = p.kernelThread ? 0x00208040u : 0x00400100u;
    std::snprintf(tail, sizeof tail,
                  ") %c %d %d %d 0 -1 %u 120 0 0 0 3 1 0 0 %d %d %d 0 %llu 9000000 300\n", p.state,
                  p.ppid, p.pid, p.pid, flags, p.priority, nice, p.threads,
                  static_cast<unsigned long long>(p.starttime));
    return std::to_string(p.pid) + " (" + p.comm + tail;
}

std::string FakeProc::MapsLine(std::uint64_t start, std::uint64_t end, std::string_view perms,
                               std::string_view dev, std::uint64_t inode, std::string_view path) {
    char head[160];
    const int n =
        std::snprintf(head, sizeof head, "%08llx-%08llx %.*s 00000000 %.*s %llu",
                      static_cast<unsigned long long>(start), static_cast<unsigned long long>(end),
                      static_cast<int>(perms.size()), perms.data(), static_cast<int>(dev.size()),
                      dev.data(), static_cast<unsigned long long>(inode));
    std::string line(head, static_cast<std::size_t>(n));
    if (!path.empty()) {
        // The kernel lines paths up in one column.
        line.append(line.size() < 72 ? 72 - line.size() : 0, ' ');
        line += ' ';
        line += path;
    }
    line += '\n';
    return line;
}

std::string FakeProc::LibraryMaps(std::initializer_list<std::uint64_t> inodes) {
    std::string text;
    std::uint64_t at = 0x10000;
    for (const std::uint64_t inode : inodes) {
        text += MapsLine(at, at + 0x1000, "r-xp", "fe:00", inode,
                         "/lib/lib" + std::to_string(inode) + ".so");
        at += 0x10000;
    }
    return text;
}

} // namespace testsupport
