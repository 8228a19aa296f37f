// The console program's questions over /proc: a process's modules with their
// files' identity, and searches through the memory maps of every process. A
// search reads each maps file once and looks at nothing else of a process
// unless one of its files is an answer, so it costs little more than reading
// the maps themselves.

#include "sysinfo/module_files.h"

#include "common/text.h"
#include "sysinfo/linux/proc_parse.h"
#include "sysinfo/linux/proc_reader.h"
#include "sysinfo/procroot.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace sysinfo {
namespace {

constexpr std::string_view kDeletedMark = " (deleted)";

std::string_view Basename(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && common::CompareText(a, b) == 0;
}

// Memory a program made for itself (memfd_create) carries a path in the maps
// but no file anyone could replace.
bool IsMemoryFile(std::string_view path) {
    return path.starts_with("/memfd:");
}

// Files are looked at as the process sees them, through its own root, which
// in a container is not ours. Most processes share ours, and thousands of them
// map the same few hundred files: each mapped path is first asked about once
// in our own view, and only a file that differs there is looked at through the
// process's root. A tree without the root link (a fixture) shares ours.
class FileViews {
public:
    explicit FileViews(std::string root) : root_(std::move(root)) {}

    // The inode at a path as the kernel printed it in a maps line, in our view.
    std::optional<std::uint64_t> OwnInode(std::string_view rawPath) {
        const auto it = own_.find(rawPath);
        if (it != own_.end())
            return it->second;
        const std::optional<std::uint64_t> inode = InodeAt(procfs::DecodeMapsPath(rawPath));
        own_.emplace(std::string(rawPath), inode);
        return inode;
    }
    // The inode at a path as process pid sees it.
    std::optional<std::uint64_t> InodeIn(pid_t pid, const std::string& path) const {
        const std::string processRoot = root_ + "/" + std::to_string(pid) + "/root";
        struct stat st {};
        if (::stat(processRoot.c_str(), &st) != 0)
            return InodeAt(path);
        return InodeAt(processRoot + path);
    }

private:
    static std::optional<std::uint64_t> InodeAt(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return std::nullopt;
        return st.st_ino;
    }
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::string root_;
    std::unordered_map<std::string, std::optional<std::uint64_t>, Hash, std::equal_to<>> own_;
};

// What the file at a mapped path (as the kernel printed it) is now, against
// the file that was mapped; shown gets the path to report. The kernel marks a
// mapping whose file was unlinked; another file may since have taken its name
// (as an update puts one there), which makes it replaced. A name that really
// ends in the mark is told apart by its inode. The device is not compared:
// stacked file systems show another one in the maps than stat() gives.
FileState StateOf(FileViews& views, pid_t pid, std::string_view rawPath, std::uint64_t inode,
                  std::string& shown) {
    if (rawPath.ends_with(kDeletedMark)) {
        shown = procfs::DecodeMapsPath(rawPath);
        if (views.InodeIn(pid, shown) == inode)
            return FileState::Current;
        shown.resize(shown.size() - kDeletedMark.size());
        return views.InodeIn(pid, shown) ? FileState::Replaced : FileState::Deleted;
    }
    shown.clear();
    if (views.OwnInode(rawPath) == inode)
        return FileState::Current;
    shown = procfs::DecodeMapsPath(rawPath);
    const std::optional<std::uint64_t> now = views.InodeIn(pid, shown);
    return now && *now != inode ? FileState::Replaced : FileState::Current;
}

// The path to report for a mapping: StateOf's, or the decoded one when StateOf
// found no need to decode it.
std::string ShownPath(std::string& shown, std::string_view rawPath) {
    return shown.empty() ? procfs::DecodeMapsPath(rawPath) : std::move(shown);
}

LoadedFile LoadedOf(DWORD pid, std::string path, FileState state, std::uint64_t dev,
                    std::uint64_t inode, std::uint64_t start, std::uint64_t end,
                    std::optional<std::uint64_t> base) {
    return LoadedFile{pid, std::move(path), state, FileMapping{dev, inode, start, end, base}};
}

// One file that a process maps, gathered from its mappings while a search
// reads its maps: whether any of them is code, and where its header lies.
struct Hit {
    std::string_view rawPath;
    std::uint64_t dev = 0;
    std::uint64_t inode = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::optional<std::uint64_t> base;
    bool exec = false;
    std::size_t query = 0; // the first query that names it
    bool caseOnly = false; // named only when case is ignored: a Windows image's name

    // The file of a mapping, as its first mapping met tells.
    static Hit Of(const procfs::Mapping& m) {
        Hit hit;
        hit.rawPath = m.path;
        hit.dev = m.dev;
        hit.inode = m.inode;
        hit.start = m.start;
        hit.end = m.end;
        return hit;
    }
    void Add(const procfs::Mapping& m) {
        exec = exec || m.exec;
        if (m.offset == 0 && (!base || m.start < *base))
            base = m.start;
    }
};

// Whether a file a process maps is one of its modules: code, or an image
// read from what the process has loaded (asked only about the rest), which
// has its header mapped.
bool IsModule(const Hit& h, const LoadedFile& file, const IsImage& isImage) {
    if (h.exec && !h.caseOnly)
        return true;
    return h.base && isImage && isImage(file);
}

// Every process's maps, its search's answers sorted by PID.
template <class PerProcess> bool SearchMaps(const std::string& root, Search& search,
                                            PerProcess perProcess) {
    if (!linuxproc::ForEachProcessMaps(root, perProcess, &search.unreadable))
        return false;
    std::stable_sort(search.found.begin(), search.found.end(),
                     [](const LoadedFile& a, const LoadedFile& b) { return a.pid < b.pid; });
    return true;
}

} // namespace

Access ReadModuleFiles(DWORD pid, std::vector<ModuleFile>& out, const IsImage& isImage) {
    out.clear();
    const std::string& root = ProcRoot();
    if (pid > static_cast<DWORD>(INT_MAX))
        return Access::Gone;
    FileViews views(root);
    const auto loadedOf = [&](const linuxproc::ModuleFile& f) {
        std::string shown;
        const FileState state = StateOf(views, static_cast<pid_t>(pid), f.rawPath, f.inode, shown);
        return LoadedOf(pid, ShownPath(shown, f.rawPath), state, f.dev, f.inode, f.start, f.end,
                        f.base);
    };
    linuxproc::KeepFile keep;
    if (isImage)
        keep = [&](const linuxproc::ModuleFile& f) { return f.base && isImage(loadedOf(f)); };
    const auto files = linuxproc::ReadModuleFiles(
        root, static_cast<pid_t>(pid), [&root] { return linuxproc::SharedFileUsers(root); }, keep);
    if (!files)
        return Access::Gone;
    for (const linuxproc::ModuleFile& f : files->modules) {
        LoadedFile loaded = loadedOf(f);
        ModuleFile m;
        m.pid = pid;
        m.state = loaded.state;
        m.path = std::move(loaded.path);
        m.name = std::string(Basename(m.path));
        m.size = f.entry.modBaseSize;
        m.mappings = f.entry.ProccntUsage;
        m.users = f.entry.GlblcntUsage;
        m.mapping = loaded.mapping;
        out.push_back(std::move(m));
    }
    if (files->access == linuxproc::Access::Denied)
        return Access::Denied;
    return files->access == linuxproc::Access::Gone ? Access::Gone : Access::Ok;
}

std::optional<FileQuery> MakeFileQuery(const std::string& argument, std::string& error) {
    FileQuery q;
    q.argument = argument;
    q.isPath = argument.find('/') != std::string::npos;
    if (!q.isPath)
        return q;
    struct stat st {};
    if (::stat(argument.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    q.dev = procfs::MakeDev(major(st.st_dev), minor(st.st_dev));
    q.inode = st.st_ino;
    if (char* full = ::realpath(argument.c_str(), nullptr)) {
        q.fullPath = full;
        std::free(full);
    }
    return q;
}

Search FindLoadedFiles(const std::vector<FileQuery>& queries, const IsImage& isImage) {
    Search search;
    search.dataOnly.assign(queries.size(), 0);
    // The first query that names a mapped file, and whether only when case is
    // ignored; most lines answer none, which the raw line tells, and only an
    // answer's path is decoded.
    const auto matches = [&](const procfs::Mapping& m, Hit& hit) {
        std::optional<std::size_t> caseOnly;
        for (std::size_t i = 0; i < queries.size(); ++i) {
            const FileQuery& q = queries[i];
            if (q.isPath) {
                if (m.inode == q.inode &&
                    (m.dev == q.dev ||
                     (!q.fullPath.empty() && procfs::DecodeMapsPath(m.path) == q.fullPath))) {
                    hit.query = i;
                    return true;
                }
                continue;
            }
            std::string_view name = Basename(m.path);
            if (name.ends_with(kDeletedMark))
                name.remove_suffix(kDeletedMark.size());
            if (name == q.argument) {
                hit.query = i;
                return true;
            }
            if (!caseOnly && isImage && EqualsIgnoringCase(name, q.argument))
                caseOnly = i;
        }
        if (!caseOnly)
            return false;
        hit.query = *caseOnly;
        hit.caseOnly = true;
        return true;
    };
    const std::string& root = ProcRoot();
    FileViews views(root);
    // What each query found in the process being read: 1 data only, 2 a module.
    std::vector<char> answered(queries.size());
    search.ok = SearchMaps(root, search, [&](pid_t pid, std::string_view text) {
        std::uint64_t lastDev = 0, lastInode = 0;
        Hit* last = nullptr; // the hit of the file of the line before, if it was one
        std::vector<Hit> hits;
        procfs::ForEachMapping(text, [&](const procfs::Mapping& m) {
            if (!procfs::IsFileMapping(m))
                return;
            if (m.inode == lastInode && m.dev == lastDev) {
                if (last != nullptr)
                    last->Add(m);
                return;
            }
            lastDev = m.dev;
            lastInode = m.inode;
            last = nullptr;
            const auto seen = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) {
                return h.inode == m.inode && h.dev == m.dev && h.rawPath == m.path;
            });
            if (seen != hits.end()) {
                last = &*seen;
                last->Add(m);
                return;
            }
            Hit hit = Hit::Of(m);
            if (!matches(m, hit))
                return;
            hit.Add(m);
            hits.push_back(hit);
            last = &hits.back();
        });
        std::fill(answered.begin(), answered.end(), 0);
        for (const Hit& h : hits) {
            std::string shown;
            const FileState state = StateOf(views, pid, h.rawPath, h.inode, shown);
            LoadedFile f = LoadedOf(static_cast<DWORD>(pid), ShownPath(shown, h.rawPath), state,
                                    h.dev, h.inode, h.start, h.end, h.base);
            if (!IsModule(h, f, isImage)) {
                if (!h.caseOnly)
                    answered[h.query] = std::max<char>(answered[h.query], 1);
                continue;
            }
            answered[h.query] = 2;
            search.found.push_back(std::move(f));
        }
        for (std::size_t i = 0; i < queries.size(); ++i)
            search.dataOnly[i] += answered[i] == 1 ? 1 : 0;
    });
    return search;
}

Search FindStaleFiles(const IsImage& isImage) {
    Search search;
    const std::string& root = ProcRoot();
    FileViews views(root);
    search.ok = SearchMaps(root, search, [&](pid_t pid, std::string_view text) {
        std::uint64_t lastDev = 0, lastInode = 0;
        Hit* last = nullptr;
        std::vector<Hit> files;
        procfs::ForEachMapping(text, [&](const procfs::Mapping& m) {
            if (!procfs::IsFileMapping(m))
                return;
            if (m.inode == lastInode && m.dev == lastDev) {
                last->Add(m);
                return;
            }
            lastDev = m.dev;
            lastInode = m.inode;
            const auto seen = std::find_if(files.begin(), files.end(), [&](const Hit& h) {
                return h.inode == m.inode && h.dev == m.dev;
            });
            if (seen != files.end()) {
                last = &*seen;
            } else {
                files.push_back(Hit::Of(m));
                last = &files.back();
            }
            last->Add(m);
        });
        std::string shown;
        for (const Hit& h : files) {
            if (IsMemoryFile(h.rawPath))
                continue;
            // A file only read is an image only with its header mapped.
            if (!h.exec && (!isImage || !h.base))
                continue;
            // One the kernel marks unlinked is asked first whether it is an
            // image, which is answered once per file, while its state costs
            // a look at its path in each process.
            if (!h.exec && h.rawPath.ends_with(kDeletedMark)) {
                std::string path = procfs::DecodeMapsPath(h.rawPath);
                path.resize(path.size() - kDeletedMark.size());
                if (!isImage(LoadedOf(static_cast<DWORD>(pid), std::move(path), FileState::Deleted,
                                      h.dev, h.inode, h.start, h.end, h.base)))
                    continue;
            }
            const FileState state = StateOf(views, pid, h.rawPath, h.inode, shown);
            if (state == FileState::Current)
                continue;
            LoadedFile f = LoadedOf(static_cast<DWORD>(pid), ShownPath(shown, h.rawPath), state,
                                    h.dev, h.inode, h.start, h.end, h.base);
            if (IsModule(h, f, isImage))
                search.found.push_back(std::move(f));
        }
    });
    return search;
}

std::map<DWORD, ProcessName> ReadProcessNames(const std::vector<DWORD>& pids) {
    std::map<DWORD, ProcessName> names;
    std::vector<pid_t> wanted;
    for (const DWORD pid : pids)
        if (pid <= static_cast<DWORD>(INT_MAX))
            wanted.push_back(static_cast<pid_t>(pid));
    const auto list = linuxproc::ReadProcessesOf(ProcRoot(), wanted);
    if (!list)
        return names;
    PROCESSENTRY32 pe{};
    for (std::size_t i = 0; i < list->rows.size(); ++i) {
        list->Fill(i, pe);
        names.emplace(pe.th32ProcessID, ProcessNameOf(pe));
    }
    return names;
}

std::optional<std::vector<ProcessInfo>> ReadProcessTable() {
    const auto list = linuxproc::ReadProcesses(ProcRoot(), true);
    if (!list)
        return std::nullopt;
    std::vector<ProcessInfo> rows;
    rows.reserve(list->rows.size());
    PROCESSENTRY32 pe{};
    for (std::size_t i = 0; i < list->rows.size(); ++i) {
        list->Fill(i, pe);
        ProcessName name = ProcessNameOf(pe);
        rows.push_back(ProcessInfo{pe.th32ProcessID, pe.th32ParentProcessID, pe.cntThreads,
                                   pe.pcPriClassBase, std::move(name.name),
                                   std::string(list->ProgramFile(i))});
    }
    return rows;
}

LoadedBytes::LoadedBytes(LoadedBytes&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), base_(other.base_), size_(other.size_),
      layout_(other.layout_) {}

LoadedBytes::~LoadedBytes() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool LoadedBytes::Read(std::uint64_t offset, std::span<std::byte> out) const {
    if (offset > size_ || out.size() > size_ - offset)
        return false;
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                                  static_cast<off_t>(base_ + offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Memory that is not mapped answers EIO; a file may have shrunk.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// An image in memory is addressed by 32-bit RVAs from its first byte; what
// lies there is read only as the headers direct.
constexpr std::uint64_t kImageSpan = std::uint64_t{1} << 32;

bool IsDenied(int err) {
    return err == EACCES || err == EPERM;
}

} // namespace

std::optional<LoadedBytes> OpenLoadedFile(const LoadedFile& file, std::string& reason) {
    const std::string dir = ProcRoot() + "/" + std::to_string(file.pid);
    bool denied = false;
    // A file is taken only when it is the one mapped: its inode is the
    // mapping's (the device may differ on stacked file systems, as in StateOf).
    const auto openFile = [&](const std::string& path) -> std::optional<LoadedBytes> {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            denied = denied || IsDenied(errno);
            return std::nullopt;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != file.mapping.inode) {
            ::close(fd);
            return std::nullopt;
        }
        return LoadedBytes(fd, 0, static_cast<std::uint64_t>(st.st_size),
                           LoadedBytes::Layout::File);
    };
    if (file.state == FileState::Current && !file.path.empty()) {
        if (auto bytes = openFile(file.path))
            return bytes;
        // The path as the process sees it, in its own root (a container's).
        if (auto bytes = openFile(dir + "/root" + file.path))
            return bytes;
    }
    if (file.mapping.end > file.mapping.start) {
        char name[48];
        std::snprintf(name, sizeof name, "/map_files/%llx-%llx",
                      static_cast<unsigned long long>(file.mapping.start),
                      static_cast<unsigned long long>(file.mapping.end));
        if (auto bytes = openFile(dir + name))
            return bytes;
    }
    if (file.mapping.base) {
        const int fd = ::open((dir + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            LoadedBytes bytes(fd, *file.mapping.base, kImageSpan, LoadedBytes::Layout::Image);
            std::array<std::byte, 2> first;
            if (bytes.Read(0, first))
                return bytes;
            denied = denied || IsDenied(errno);
        } else {
            denied = denied || IsDenied(errno);
        }
    }
    reason = denied ? "permission denied" : "the process's copy is not there";
    return std::nullopt;
}

} // namespace sysinfo
