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

std::size_t HashFile(std::uint64_t dev, std::uint64_t inode) {
    std::uint64_t h = (inode ^ (dev * 0x9e3779b97f4a7c15ull)) * 0xff51afd7ed558ccdull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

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
    std::string_view path;             // of the lowest mapping, still escaped
    std::uint64_t lowEnd;              // the lowest mapping's end
    std::optional<std::uint64_t> base; // the lowest mapping of offset 0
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

std::string_view ProcessList::ProgramFile(std::size_t i) const {
    const Row& r = rows[i];
    return std::string_view(names).substr(r.programOffset, r.programLength);
}

namespace {

// The program file that an exe link names. The kernel marks the target of a
// program whose file was unlinked; a file whose name really ends so is told
// apart by its inode.
std::string_view ProgramFileOf(int dir, std::string_view exe) {
    constexpr std::string_view kDeleted = " (deleted)";
    if (!exe.ends_with(kDeleted))
        return exe;
    struct stat running {};
    struct stat named {};
    if (::fstatat(dir, "exe", &running, 0) == 0 && ::stat(std::string(exe).c_str(), &named) == 0 &&
        named.st_ino == running.st_ino && named.st_dev == running.st_dev)
        return exe;
    return exe.substr(0, exe.size() - kDeleted.size());
}

// Adds the row of one process to out; false when it could not be read whole
// or ended meanwhile.
bool ReadProcessRow(int rootFd, const char* dirName, pid_t pid, Buffer& buf, std::string& exe,
                    bool programFiles, ProcessList& out) {
    // stat and exe are read through one handle on the folder: if the PID is
    // reused meanwhile, lookups through it fail instead of reaching the new
    // process, so one record never mixes two processes.
    UniqueFd dir = OpenAt(rootFd, dirName, O_PATH | O_DIRECTORY);
    if (!dir)
        return false;
    std::string_view text;
    if (!linuxio::ReadLineFileAt(dir.Get(), "stat", buf, text))
        return false;
    const std::optional<procfs::StatFields> stat = procfs::ParseStat(text);
    if (!stat || stat->pid != pid)
        return false;

    // The full path only when it plausibly names what runs: an interpreter's
    // path would misname a script, and a Wine program shows as its loader.
    // A path longer than the record holds is left out whole, since a cut
    // one would name a folder, and a file, that are not the executable's.
    std::string_view name = stat->comm;
    std::string_view program;
    const bool zombie = stat->state == 'Z';
    if (zombie || (stat->flags & procfs::kPfKthread)) {
        // No executable to look for: it went with the rest of the process.
    } else if (linuxio::ReadLinkAt(dir.Get(), "exe", exe)) {
        if (Basename(exe).starts_with(stat->comm) && exe.size() < MAX_PATH)
            name = exe;
        if (programFiles)
            program = ProgramFileOf(dir.Get(), exe);
    } else if (linuxio::FromErrno(errno) == linuxio::Error::Gone &&
               ::faccessat(dir.Get(), "stat", F_OK, 0) != 0) {
        // A process without exe and stat ended while we read it.
        return false;
    }

    // A zombie is named as ps names it, so that a row that stays after its
    // process was ended explains itself. Only what fits the record is kept.
    const std::size_t nameOffset = out.names.size();
    out.names.append(name);
    if (zombie)
        out.names.append(" <defunct>");
    out.names.resize(std::min<std::size_t>(out.names.size(), nameOffset + MAX_PATH - 1));
    const std::size_t nameEnd = out.names.size();
    out.names.append(program);
    out.rows.push_back(ProcessList::Row{
        static_cast<DWORD>(pid),
        ClampToDword(static_cast<std::uint64_t>(stat->ppid)),
        ClampToDword(static_cast<std::uint64_t>(stat->numThreads)),
        static_cast<LONG>(std::clamp<std::int64_t>(stat->priority, INT32_MIN, INT32_MAX)),
        stat->startTime,
        static_cast<std::uint32_t>(nameOffset),
        static_cast<std::uint32_t>(nameEnd - nameOffset),
        static_cast<std::uint32_t>(nameEnd),
        static_cast<std::uint32_t>(program.size()),
    });
    return true;
}

} // namespace

std::optional<ProcessList> ReadProcesses(const std::string& root, bool programFiles) {
    DirPtr listing = OpenRoot(root);
    if (!listing)
        return std::nullopt;
    const int rootFd = ::dirfd(listing.get());

    Buffer buf(4096);
    std::string exe;
    ProcessList out;
    while (const dirent* e = ::readdir(listing.get())) {
        const pid_t pid = PidFromName(e->d_name);
        if (pid > 0)
            ReadProcessRow(rootFd, e->d_name, pid, buf, exe, programFiles, out);
    }
    // The kernel lists /proc in PID order; other trees (fixtures, other file
    // systems) come in any order, and the list should not depend on that.
    if (!std::is_sorted(out.rows.begin(), out.rows.end(),
                        [](const auto& a, const auto& b) { return a.pid < b.pid; }))
        std::sort(out.rows.begin(), out.rows.end(),
                  [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return out;
}

std::optional<ProcessList> ReadProcessesOf(const std::string& root, const std::vector<pid_t>& pids) {
    UniqueFd rootFd = OpenAt(AT_FDCWD, root.c_str(), O_PATH | O_DIRECTORY);
    if (!rootFd)
        return std::nullopt;
    Buffer buf(4096);
    std::string exe;
    ProcessList out;
    char name[32];
    for (const pid_t pid : pids) {
        std::snprintf(name, sizeof name, "%d", static_cast<int>(pid));
        ReadProcessRow(rootFd.Get(), name, pid, buf, exe, false, out);
    }
    return out;
}

std::optional<std::vector<MODULEENTRY32>> ReadModules(const std::string& root, pid_t pid,
                                                      const FileUsersSource& users) {
    std::optional<ModuleFiles> files = ReadModuleFiles(root, pid, users);
    if (!files)
        return std::nullopt;
    std::vector<MODULEENTRY32> modules;
    modules.reserve(files->modules.size());
    for (const ModuleFile& f : files->modules)
        modules.push_back(f.entry);
    return modules;
}

std::optional<ModuleFiles> ReadModuleFiles(const std::string& root, pid_t pid,
                                           const FileUsersSource& users,
                                           const KeepFile& keepReadOnly) {
    DirPtr listing = OpenRoot(root);
    if (!listing)
        return std::nullopt;
    const int rootFd = ::dirfd(listing.get());
    if (pid == 0)
        pid = ::getpid();

    ModuleFiles out;
    char name[32];
    std::snprintf(name, sizeof name, "%d", static_cast<int>(pid));
    UniqueFd dir = OpenAt(rootFd, name, O_PATH | O_DIRECTORY);
    if (!dir) {
        out.access = linuxio::FromErrno(errno) == linuxio::Error::Denied ? Access::Denied
                                                                          : Access::Gone;
        return out;
    }
    Buffer own;
    std::string_view text;
    if (!linuxio::ReadFileAt(dir.Get(), "maps", own, text)) {
        out.access = linuxio::FromErrno(errno) == linuxio::Error::Denied ? Access::Denied
                                                                          : Access::Gone;
        return out;
    }

    // Group the mappings by file.
    std::vector<MappedFile> files;
    std::unordered_map<FileKey, std::size_t, FileKeyHash> byKey;
    procfs::ForEachMapping(text, [&](const procfs::Mapping& m) {
        if (!procfs::IsFileMapping(m))
            return;
        const FileKey key{m.dev, m.inode};
        auto [it, added] = byKey.try_emplace(key, files.size());
        const std::optional<std::uint64_t> base =
            m.offset == 0 ? std::optional<std::uint64_t>(m.start) : std::nullopt;
        if (added) {
            files.push_back(MappedFile{key, m.start, m.end, 1, m.exec, m.path, m.end, base});
            return;
        }
        MappedFile& f = files[it->second];
        if (m.start < f.low) {
            f.low = m.start;
            f.lowEnd = m.end;
            f.path = m.path;
        }
        if (base && (!f.base || *base < *f.base))
            f.base = base;
        f.high = std::max(f.high, m.end);
        ++f.mappings;
        f.exec = f.exec || m.exec;
    });
    // A module is code: a file only read (a font, a locale archive) is not
    // one, unless keepReadOnly keeps it once its record is made.
    if (!keepReadOnly)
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
        return out;

    const std::shared_ptr<const FileUsers> count = users ? users() : nullptr;
    out.modules.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const MappedFile& f = files[i];
        MODULEENTRY32 m{};
        m.dwSize = sizeof(MODULEENTRY32);
        m.th32ModuleID = static_cast<DWORD>(f.key.inode);
        m.th32ProcessID = static_cast<DWORD>(pid);
        m.GlblcntUsage = count ? count->Users(f.key.dev, f.key.inode, pid) : 1;
        m.ProccntUsage = f.mappings;
        m.modBaseAddr = reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(f.low));
        m.modBaseSize = ClampToDword(f.high - f.low);
        m.hModule = m.modBaseAddr;
        const std::string path = procfs::DecodeMapsPath(f.path);
        CopyText(m.szModule, Basename(path));
        // A cut path would name another folder: one that does not fit is left
        // out, and the name alone says which file it is.
        CopyText(m.szExePath, path.size() < sizeof m.szExePath ? std::string_view(path) : "");
        ModuleFile file{m, std::string(f.path), f.key.dev, f.key.inode, f.low, f.lowEnd, f.base};
        if (f.exec || keepReadOnly(file))
            out.modules.push_back(std::move(file));
    }
    return out;
}


namespace {

std::optional<procfs::StatFields> ReadStat(const std::string& root, pid_t pid, Buffer& buf) {
    const std::string statPath = root + "/" + std::to_string(pid) + "/stat";
    std::string_view text;
    if (!linuxio::ReadLineFileAt(AT_FDCWD, statPath.c_str(), buf, text))
        return std::nullopt;
    std::optional<procfs::StatFields> stat = procfs::ParseStat(text);
    if (!stat || stat->pid != pid)
        return std::nullopt;
    return stat;
}

} // namespace

std::uint64_t ReadStartTime(const std::string& root, pid_t pid) {
    Buffer buf(4096);
    const std::optional<procfs::StatFields> stat = ReadStat(root, pid, buf);
    return stat ? stat->startTime : 0;
}

std::optional<std::uint64_t> ReadFlags(const std::string& root, pid_t pid) {
    Buffer buf(4096);
    const std::optional<procfs::StatFields> stat = ReadStat(root, pid, buf);
    return stat ? std::optional<std::uint64_t>(stat->flags) : std::nullopt;
}

bool ForEachProcessMaps(const std::string& root, const MapsVisitor& visit,
                        std::size_t* denied) {
    DirPtr listing = OpenRoot(root);
    if (!listing)
        return false;
    const int rootFd = ::dirfd(listing.get());
    Buffer buf;
    char mapsPath[sizeof(dirent::d_name) + 8];
    while (const dirent* e = ::readdir(listing.get())) {
        const pid_t pid = PidFromName(e->d_name);
        if (pid <= 0)
            continue;
        std::snprintf(mapsPath, sizeof mapsPath, "%s/maps", e->d_name);
        std::string_view text;
        if (!linuxio::ReadFileAt(rootFd, mapsPath, buf, text)) {
            if (denied != nullptr && linuxio::FromErrno(errno) == linuxio::Error::Denied)
                ++*denied;
            continue;
        }
        visit(pid, text);
    }
    return true;
}

std::optional<FileUsers> FileUsers::Count(const std::string& root) {
    FileUsers out;
    out.slots_.resize(4096);
    const bool read = ForEachProcessMaps(root, [&out](pid_t pid, std::string_view text) {
        out.read_.push_back(pid);
        const auto reader = static_cast<std::uint32_t>(out.read_.size());
        // A file's mappings usually come one after another: those repeats
        // need no lookup.
        std::uint64_t lastDev = 0, lastInode = 0;
        procfs::ForEachMappedInode(text, [&](std::uint64_t dev, std::uint64_t inode) {
            if (inode == lastInode && dev == lastDev)
                return;
            lastDev = dev;
            lastInode = inode;
            Slot& slot = out.Insert(dev, inode);
            if (slot.lastReader != reader) {
                slot.lastReader = reader;
                ++slot.users;
            }
        });
    });
    if (!read)
        return std::nullopt;
    std::sort(out.read_.begin(), out.read_.end());
    return out;
}

std::size_t FileUsers::Probe(const std::vector<Slot>& slots, std::uint64_t dev,
                             std::uint64_t inode) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = HashFile(dev, inode) & mask;
    while (slots[i].inode != 0 && !(slots[i].inode == inode && slots[i].dev == dev))
        i = (i + 1) & mask;
    return i;
}

FileUsers::Slot& FileUsers::Insert(std::uint64_t dev, std::uint64_t inode) {
    if ((used_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.inode != 0)
                slots_[Probe(slots_, s.dev, s.inode)] = s;
    }
    Slot& slot = slots_[Probe(slots_, dev, inode)];
    if (slot.inode == 0) {
        ++used_;
        slot.dev = dev;
        slot.inode = inode;
    }
    return slot;
}

const FileUsers::Slot* FileUsers::Find(std::uint64_t dev, std::uint64_t inode) const {
    if (slots_.empty())
        return nullptr;
    const Slot& slot = slots_[Probe(slots_, dev, inode)];
    return slot.inode != 0 ? &slot : nullptr;
}

DWORD FileUsers::Users(std::uint64_t dev, std::uint64_t inode, pid_t pid) const {
    const Slot* slot = Find(dev, inode);
    const DWORD counted = slot != nullptr ? slot->users : 0;
    // The pass may have missed the process: it could not be read, or it
    // mapped the file only afterwards.
    const bool wasRead = std::binary_search(read_.begin(), read_.end(), pid);
    return std::max<DWORD>(counted + (wasRead ? 0 : 1), 1);
}

} // namespace sysinfo::linuxproc
