#include "sysinfo/linux/proc_reader.h"

#include "sysinfo/linux/proc_io.h"
#include "sysinfo/linux/proc_parse.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_map>

namespace sysinfo::linuxproc {
namespace {

using linuxio::Buffer;
using linuxio::OpenAt;
using linuxio::UniqueFd;

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// The listing of the root; its descriptor is also the base for every openat.
DirPtr OpenRoot(const std::string& root) {
    UniqueFd fd = OpenAt(AT_FDCWD, root.c_str(), O_RDONLY | O_DIRECTORY);
    if (!fd)
        return {};
    DIR* d = ::fdopendir(fd.Get());
    if (d == nullptr)
        return {};
    fd.Release(); // now owned by the DIR
    return DirPtr(d);
}

// Process folders are the entries named by a decimal PID; 0 for anything else.
pid_t PidFromName(const char* name) {
    long long v = 0;
    if (*name == '\0')
        return 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        v = v * 10 + (*p - '0');
        if (v > INT_MAX)
            return 0;
    }
    return static_cast<pid_t>(v);
}

std::string_view Basename(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Texts are bytes: copy as many as fit and always terminate.
template <std::size_t N> void CopyText(char (&dst)[N], std::string_view src) {
    const std::size_t n = std::min(src.size(), N - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

DWORD ClampToDword(std::uint64_t v) {
    return v > 0xffffffffu ? 0xffffffffu : static_cast<DWORD>(v);
}

// Small open-addressing map from a file (device, inode) to its module index. It is
// probed once for every file-backed line of every process's maps, so it stays flat
// and allocation-free after construction.
class FileIndex {
public:
    explicit FileIndex(std::size_t count) {
        std::size_t cap = 16;
        while (cap < count * 2)
            cap *= 2;
        slots_.assign(cap, Slot{});
        mask_ = cap - 1;
    }

    void Insert(std::uint64_t dev, std::uint64_t inode, int index) {
        std::size_t i = Hash(dev, inode) & mask_;
        while (slots_[i].index >= 0)
            i = (i + 1) & mask_;
        slots_[i] = Slot{dev, inode, index};
    }

    int Find(std::uint64_t dev, std::uint64_t inode) const {
        for (std::size_t i = Hash(dev, inode) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.index < 0)
                return -1;
            if (s.inode == inode && s.dev == dev)
                return s.index;
        }
    }

private:
    struct Slot {
        std::uint64_t dev = 0;
        std::uint64_t inode = 0;
        int index = -1;
    };

    static std::size_t Hash(std::uint64_t dev, std::uint64_t inode) {
        std::uint64_t h = (inode ^ (dev * 0x9e3779b97f4a7c15ull)) * 0xff51afd7ed558ccdull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

struct FileKey {
    std::uint64_t dev;
    std::uint64_t inode;
    bool operator==(const FileKey&) const = default;
};

struct FileKeyHash {
    std::size_t operator()(const FileKey& k) const {
        return std::hash<std::uint64_t>{}(k.inode ^ (k.dev * 0x9e3779b97f4a7c15ull));
    }
};

// Everything one process's maps says about one file.
struct MappedFile {
    FileKey key;
    std::uint64_t low;
    std::uint64_t high;
    DWORD mappings;
    bool exec;
    std::string_view path; // of the lowest mapping, still escaped
};

} // namespace

void ProcessList::Fill(std::size_t i, PROCESSENTRY32& pe) const {
    const Row& r = rows[i];
    pe = PROCESSENTRY32{};
    pe.dwSize = sizeof(PROCESSENTRY32);
    pe.th32ProcessID = r.pid;
    pe.th32ParentProcessID = r.ppid;
    pe.cntThreads = r.threads;
    pe.pcPriClassBase = r.priority;
    CopyText(pe.szExeFile, std::string_view(names).substr(r.nameOffset, r.nameLength));
}

std::optional<ProcessList> ReadProcesses(const std::string& root) {
    DirPtr listing = OpenRoot(root);
    if (!listing)
        return std::nullopt;
    const int rootFd = ::dirfd(listing.get());

    Buffer buf(4096);
    std::string exe;
    ProcessList out;
    while (const dirent* e = ::readdir(listing.get())) {
        const pid_t pid = PidFromName(e->d_name);
        if (pid <= 0)
            continue;
        // stat and exe are read through one handle on the folder: if the PID is
        // reused meanwhile, lookups through it fail instead of reaching the new
        // process, so one record never mixes two processes.
        UniqueFd dir = OpenAt(rootFd, e->d_name, O_PATH | O_DIRECTORY);
        if (!dir)
            continue;
        std::string_view text;
        if (!linuxio::ReadLineFileAt(dir.Get(), "stat", buf, text))
            continue;
        const std::optional<procfs::StatFields> stat = procfs::ParseStat(text);
        if (!stat || stat->pid != pid)
            continue;

        // The full path only when it plausibly names what runs: an interpreter's
        // path would misname a script, and a Wine program shows as its loader.
        std::string_view name = stat->comm;
        if (stat->flags & procfs::kPfKthread) {
            // No executable to look for.
        } else if (linuxio::ReadLinkAt(dir.Get(), "exe", exe)) {
            if (Basename(exe).starts_with(stat->comm))
                name = exe;
        } else if (linuxio::FromErrno(errno) == linuxio::Error::Gone &&
                   ::faccessat(dir.Get(), "stat", F_OK, 0) != 0) {
            // A zombie has no exe but still has a stat; a process without
            // either ended while we read it.
            continue;
        }

        // Only what fits the record is kept.
        name = name.substr(0, MAX_PATH - 1);
        out.rows.push_back(ProcessList::Row{
            static_cast<DWORD>(pid),
            ClampToDword(static_cast<std::uint64_t>(stat->ppid)),
            ClampToDword(static_cast<std::uint64_t>(stat->numThreads)),
            static_cast<LONG>(std::clamp<std::int64_t>(stat->priority, INT32_MIN, INT32_MAX)),
            stat->startTime,
            static_cast<std::uint32_t>(out.names.size()),
            static_cast<std::uint32_t>(name.size()),
        });
        out.names.append(name);
    }
    // The kernel lists /proc in PID order; other trees (fixtures, other file
    // systems) come in any order, and the list should not depend on that.
    if (!std::is_sorted(out.rows.begin(), out.rows.end(),
                        [](const auto& a, const auto& b) { return a.pid < b.pid; }))
        std::sort(out.rows.begin(), out.rows.end(),
                  [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return out;
}

std::optional<std::vector<MODULEENTRY32>> ReadModules(const std::string& root, pid_t pid) {
    DirPtr listing = OpenRoot(root);
    if (!listing)
        return std::nullopt;
    const int rootFd = ::dirfd(listing.get());
    if (pid == 0)
        pid = ::getpid();

    std::vector<MODULEENTRY32> modules;
    char name[32];
    std::snprintf(name, sizeof name, "%d", static_cast<int>(pid));
    UniqueFd dir = OpenAt(rootFd, name, O_PATH | O_DIRECTORY);
    if (!dir)
        return modules;
    Buffer own;
    std::string_view text;
    if (!linuxio::ReadFileAt(dir.Get(), "maps", own, text))
        return modules;

    // Group the mappings by file.
    std::vector<MappedFile> files;
    std::unordered_map<FileKey, std::size_t, FileKeyHash> byKey;
    procfs::ForEachMapping(text, [&](const procfs::Mapping& m) {
        if (!procfs::IsFileMapping(m))
            return;
        const FileKey key{m.dev, m.inode};
        auto [it, added] = byKey.try_emplace(key, files.size());
        if (added) {
            files.push_back(MappedFile{key, m.start, m.end, 1, m.exec, m.path});
            return;
        }
        MappedFile& f = files[it->second];
        if (m.start < f.low) {
            f.low = m.start;
            f.path = m.path;
        }
        f.high = std::max(f.high, m.end);
        ++f.mappings;
        f.exec = f.exec || m.exec;
    });
    // A module is code: a file only read (a font, a locale archive) is not one.
    std::erase_if(files, [](const MappedFile& f) { return !f.exec; });
    std::stable_sort(files.begin(), files.end(),
                     [](const MappedFile& a, const MappedFile& b) { return a.low < b.low; });

    // The executable leads. maps may show a different device than stat() on
    // stacked file systems, so the path the kernel gives for both is the fallback.
    std::string exePath;
    struct stat exeStat {};
    const bool haveExeStat = ::fstatat(dir.Get(), "exe", &exeStat, 0) == 0;
    const bool haveExePath = linuxio::ReadLinkAt(dir.Get(), "exe", exePath);
    const auto isExe = [&](const MappedFile& f) {
        if (haveExeStat && f.key.inode == exeStat.st_ino &&
            f.key.dev == procfs::MakeDev(major(exeStat.st_dev), minor(exeStat.st_dev)))
            return true;
        return haveExePath && procfs::DecodeMapsPath(f.path) == exePath;
    };
    const auto exeIt = std::find_if(files.begin(), files.end(), isExe);
    if (exeIt != files.end())
        std::rotate(files.begin(), exeIt, exeIt + 1);

    if (files.empty()) // a kernel thread, say: no need to look at anyone else
        return modules;

    // How many readable processes map each of these files; this one does.
    std::vector<DWORD> users(files.size(), 1);
    std::vector<std::uint64_t> seenIn(files.size(), 0);
    FileIndex index(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        index.Insert(files[i].key.dev, files[i].key.inode, static_cast<int>(i));
    Buffer other;
    std::uint64_t visit = 0;
    char mapsPath[sizeof(dirent::d_name) + 8];
    while (const dirent* e = ::readdir(listing.get())) {
        const pid_t otherPid = PidFromName(e->d_name);
        if (otherPid <= 0 || otherPid == pid)
            continue;
        std::snprintf(mapsPath, sizeof mapsPath, "%s/maps", e->d_name);
        std::string_view otherText;
        if (!linuxio::ReadFileAt(rootFd, mapsPath, other, otherText))
            continue;
        ++visit;
        procfs::ForEachMappedInode(otherText, [&](std::uint64_t dev, std::uint64_t inode) {
            const int i = index.Find(dev, inode);
            if (i >= 0 && seenIn[i] != visit) {
                seenIn[i] = visit;
                ++users[i];
            }
        });
    }

    modules.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const MappedFile& f = files[i];
        MODULEENTRY32 m{};
        m.dwSize = sizeof(MODULEENTRY32);
        m.th32ModuleID = static_cast<DWORD>(f.key.inode);
        m.th32ProcessID = static_cast<DWORD>(pid);
        m.GlblcntUsage = users[i];
        m.ProccntUsage = f.mappings;
        m.modBaseAddr = reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(f.low));
        m.modBaseSize = ClampToDword(f.high - f.low);
        m.hModule = m.modBaseAddr;
        const std::string path = procfs::DecodeMapsPath(f.path);
        CopyText(m.szModule, Basename(path));
        CopyText(m.szExePath, path);
        modules.push_back(m);
    }
    return modules;
}

std::uint64_t ReadStartTime(const std::string& root, pid_t pid) {
    const std::string statPath = root + "/" + std::to_string(pid) + "/stat";
    Buffer buf(4096);
    std::string_view text;
    if (!linuxio::ReadLineFileAt(AT_FDCWD, statPath.c_str(), buf, text))
        return 0;
    const std::optional<procfs::StatFields> stat = procfs::ParseStat(text);
    return stat && stat->pid == pid ? stat->startTime : 0;
}

} // namespace sysinfo::linuxproc
