// The console program's questions over /proc: a process's modules with their
// files' identity, and searches through the memory maps of every process. A
// search reads each maps file once and looks at nothing else of a process
// unless one of its files is an answer, so it costs little more than reading
// the maps themselves.

#include "sysinfo/module_files.h"

#include "common/text.h"
#include "sysinfo/linux/proc_io.h"
#include "sysinfo/linux/proc_parse.h"
#include "sysinfo/linux/proc_reader.h"
#include "sysinfo/procroot.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace sysinfo {
namespace {

using linuxio::Buffer;
using linuxio::OpenAt;
using linuxio::UniqueFd;

constexpr std::string_view kDeletedMark = " (deleted)";

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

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

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && common::CompareText(a, b) == 0;
}

// Memory a program made for itself (memfd_create) carries a path in the maps
// but no file anyone could replace.
bool IsMemoryFile(std::string_view path) {
    return path.starts_with("/memfd:");
}

// Files are looked at as the process sees them: through its own root, which
// in a container is not ours. A tree without the root link (a fixture) is
// taken as sharing ours. What a path names is asked once per root and path:
// thousands of processes map the same few hundred files.
class FileViews {
public:
    explicit FileViews(std::string root) : root_(std::move(root)) {}

    // Switches to the root of process pid.
    void Enter(pid_t pid) {
        prefix_ = root_ + "/" + std::to_string(pid) + "/root";
        struct stat st {};
        if (::stat(prefix_.c_str(), &st) != 0) {
            prefix_.clear();
            rootId_ = {0, 0};
        } else {
            rootId_ = {st.st_dev, st.st_ino};
        }
    }
    // The inode at path, or nothing when no file is there.
    std::optional<std::uint64_t> InodeAt(std::string_view path) {
        Key key{rootId_.first, rootId_.second, std::string(path)};
        const auto it = cache_.find(key);
        if (it != cache_.end())
            return it->second;
        struct stat st {};
        const std::string full = prefix_ + key.path;
        std::optional<std::uint64_t> inode;
        if (::stat(full.c_str(), &st) == 0)
            inode = st.st_ino;
        cache_.emplace(std::move(key), inode);
        return inode;
    }

private:
    struct Key {
        std::uint64_t dev;
        std::uint64_t ino;
        std::string path;
        bool operator<(const Key& o) const {
            return std::tie(dev, ino, path) < std::tie(o.dev, o.ino, o.path);
        }
    };
    std::string root_;
    std::string prefix_;
    std::pair<std::uint64_t, std::uint64_t> rootId_{0, 0};
    std::map<Key, std::optional<std::uint64_t>> cache_;
};

// What the file at a mapped path is now, against the file that was mapped.
// The kernel marks a mapping whose file was unlinked; another file may since
// have taken its name (as an update puts one there), which makes it replaced.
// A name that really ends in the mark is told apart by its inode. The device
// is not compared: stacked file systems show another one in the maps than
// stat() gives.
FileState StateOf(FileViews& views, std::string_view path, std::uint64_t inode,
                  std::string& shown) {
    shown = std::string(path);
    if (path.ends_with(kDeletedMark)) {
        if (views.InodeAt(path) == inode)
            return FileState::Current;
        shown = std::string(path.substr(0, path.size() - kDeletedMark.size()));
        return views.InodeAt(shown) ? FileState::Replaced : FileState::Deleted;
    }
    const std::optional<std::uint64_t> now = views.InodeAt(path);
    return now && *now != inode ? FileState::Replaced : FileState::Current;
}

template <class PerProcess> bool ForEachProcessMaps(const std::string& root, Search& search,
                                                     PerProcess perProcess) {
    UniqueFd rootFd = OpenAt(AT_FDCWD, root.c_str(), O_RDONLY | O_DIRECTORY);
    if (!rootFd)
        return false;
    DIR* d = ::fdopendir(rootFd.Get());
    if (d == nullptr)
        return false;
    const int fd = rootFd.Release();
    DirPtr listing(d);
    Buffer buf;
    char mapsPath[sizeof(dirent::d_name) + 8];
    while (const dirent* e = ::readdir(listing.get())) {
        const pid_t pid = PidFromName(e->d_name);
        if (pid <= 0)
            continue;
        std::snprintf(mapsPath, sizeof mapsPath, "%s/maps", e->d_name);
        std::string_view text;
        if (!linuxio::ReadFileAt(fd, mapsPath, buf, text)) {
            if (linuxio::FromErrno(errno) == linuxio::Error::Denied)
                ++search.unreadable;
            continue;
        }
        perProcess(pid, text);
    }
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
    const auto files = linuxproc::ReadModuleFiles(
        root, static_cast<pid_t>(pid), [&root] { return linuxproc::SharedFileUsers(root); },
        isImage ? linuxproc::KeepFile(isImage) : linuxproc::KeepFile{});
    if (!files)
        return Access::Gone;
    FileViews views(root);
    views.Enter(static_cast<pid_t>(pid));
    for (const linuxproc::ModuleFile& f : files->modules) {
        ModuleFile m;
        m.pid = pid;
        m.state = StateOf(views, f.path, f.inode, m.path);
        m.name = std::string(Basename(m.path));
        m.size = f.entry.modBaseSize;
        m.mappings = f.entry.ProccntUsage;
        m.users = f.entry.GlblcntUsage;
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
    // A name that matches only when case is ignored is asked about once per
    // file: the answer (is it a Windows image) does not change within a search.
    std::map<std::string, bool, std::less<>> imageAnswers;
    const auto caseFoldedMatch = [&](std::string_view path) {
        if (!isImage)
            return false;
        auto it = imageAnswers.find(path);
        if (it == imageAnswers.end())
            it = imageAnswers.emplace(std::string(path), isImage(std::string(path))).first;
        return it->second;
    };
    const auto matches = [&](const procfs::Mapping& m, std::string_view path) {
        for (const FileQuery& q : queries) {
            if (q.isPath) {
                if (m.inode == q.inode &&
                    (m.dev == q.dev || (!q.fullPath.empty() && path == q.fullPath)))
                    return true;
                continue;
            }
            std::string_view name = Basename(path);
            if (name.ends_with(kDeletedMark))
                name.remove_suffix(kDeletedMark.size());
            if (name == q.argument)
                return true;
            if (EqualsIgnoringCase(name, q.argument) && caseFoldedMatch(path))
                return true;
        }
        return false;
    };
    const std::string& root = ProcRoot();
    FileViews views(root);
    search.ok = ForEachProcessMaps(root, search, [&](pid_t pid, std::string_view text) {
        std::uint64_t lastDev = 0, lastInode = 0;
        std::vector<std::pair<std::string, std::uint64_t>> hits;
        procfs::ForEachMapping(text, [&](const procfs::Mapping& m) {
            if (!procfs::IsFileMapping(m) || (m.inode == lastInode && m.dev == lastDev))
                return;
            lastDev = m.dev;
            lastInode = m.inode;
            const std::string path = procfs::DecodeMapsPath(m.path);
            if (!matches(m, path))
                return;
            const bool seen = std::any_of(hits.begin(), hits.end(), [&](const auto& h) {
                return h.second == m.inode && h.first == path;
            });
            if (!seen)
                hits.emplace_back(path, m.inode);
        });
        if (hits.empty())
            return;
        views.Enter(pid);
        for (const auto& [path, inode] : hits) {
            LoadedFile f;
            f.pid = static_cast<DWORD>(pid);
            f.state = StateOf(views, path, inode, f.path);
            search.found.push_back(std::move(f));
        }
    });
    return search;
}

Search FindStaleFiles() {
    Search search;
    const std::string& root = ProcRoot();
    FileViews views(root);
    search.ok = ForEachProcessMaps(root, search, [&](pid_t pid, std::string_view text) {
        bool entered = false; // only the processes that map a file need their root
        std::uint64_t lastDev = 0, lastInode = 0;
        std::vector<std::uint64_t> seen;
        procfs::ForEachMapping(text, [&](const procfs::Mapping& m) {
            if (!m.exec || !procfs::IsFileMapping(m) || (m.inode == lastInode && m.dev == lastDev))
                return;
            lastDev = m.dev;
            lastInode = m.inode;
            if (std::find(seen.begin(), seen.end(), m.inode) != seen.end())
                return;
            seen.push_back(m.inode);
            const std::string path = procfs::DecodeMapsPath(m.path);
            if (IsMemoryFile(path))
                return;
            if (!entered) {
                views.Enter(pid);
                entered = true;
            }
            LoadedFile f;
            f.pid = static_cast<DWORD>(pid);
            f.state = StateOf(views, path, m.inode, f.path);
            if (f.state != FileState::Current)
                search.found.push_back(std::move(f));
        });
    });
    return search;
}

std::optional<ProcessName> ReadProcessName(DWORD pid) {
    if (pid > static_cast<DWORD>(INT_MAX))
        return std::nullopt;
    const auto list = linuxproc::ReadProcess(ProcRoot(), static_cast<pid_t>(pid));
    if (!list || list->rows.empty())
        return std::nullopt;
    PROCESSENTRY32 pe{};
    list->Fill(0, pe);
    return ProcessNameOf(pe);
}

} // namespace sysinfo
