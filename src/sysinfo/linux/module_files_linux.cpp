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
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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
    const auto files = linuxproc::ReadModuleFiles(
        root, static_cast<pid_t>(pid), [&root] { return linuxproc::SharedFileUsers(root); },
        isImage ? linuxproc::KeepFile(isImage) : linuxproc::KeepFile{});
    if (!files)
        return Access::Gone;
    FileViews views(root);
    for (const linuxproc::ModuleFile& f : files->modules) {
        ModuleFile m;
        m.pid = pid;
        m.state = StateOf(views, static_cast<pid_t>(pid), f.rawPath, f.inode, m.path);
        m.path = ShownPath(m.path, f.rawPath);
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
    const auto isImageFile = [&](std::string_view rawPath) {
        if (!isImage)
            return false;
        auto it = imageAnswers.find(rawPath);
        if (it == imageAnswers.end())
            it = imageAnswers.emplace(std::string(rawPath), isImage(procfs::DecodeMapsPath(rawPath)))
                     .first;
        return it->second;
    };
    // Most lines answer no query: they are told so from the raw line, and
    // only an answer's path is decoded.
    const auto matches = [&](const procfs::Mapping& m) {
        for (const FileQuery& q : queries) {
            if (q.isPath) {
                if (m.inode == q.inode &&
                    (m.dev == q.dev ||
                     (!q.fullPath.empty() && procfs::DecodeMapsPath(m.path) == q.fullPath)))
                    return true;
                continue;
            }
            std::string_view name = Basename(m.path);
            if (name.ends_with(kDeletedMark))
                name.remove_suffix(kDeletedMark.size());
            if (name == q.argument)
                return true;
            if (EqualsIgnoringCase(name, q.argument) && isImageFile(m.path))
                return true;
        }
        return false;
    };
    const std::string& root = ProcRoot();
    FileViews views(root);
    search.ok = SearchMaps(root, search, [&](pid_t pid, std::string_view text) {
        std::uint64_t lastDev = 0, lastInode = 0;
        std::vector<std::pair<std::string_view, std::uint64_t>> hits;
        procfs::ForEachMapping(text, [&](const procfs::Mapping& m) {
            if (!procfs::IsFileMapping(m) || (m.inode == lastInode && m.dev == lastDev))
                return;
            lastDev = m.dev;
            lastInode = m.inode;
            if (!matches(m))
                return;
            const bool seen = std::any_of(hits.begin(), hits.end(), [&](const auto& h) {
                return h.second == m.inode && h.first == m.path;
            });
            if (!seen)
                hits.emplace_back(m.path, m.inode);
        });
        for (const auto& [rawPath, inode] : hits) {
            LoadedFile f;
            f.pid = static_cast<DWORD>(pid);
            f.state = StateOf(views, pid, rawPath, inode, f.path);
            f.path = ShownPath(f.path, rawPath);
            search.found.push_back(std::move(f));
        }
    });
    return search;
}

Search FindStaleFiles() {
    Search search;
    const std::string& root = ProcRoot();
    FileViews views(root);
    search.ok = SearchMaps(root, search, [&](pid_t pid, std::string_view text) {
        std::uint64_t lastDev = 0, lastInode = 0;
        std::vector<std::uint64_t> seen;
        std::string shown;
        procfs::ForEachMapping(text, [&](const procfs::Mapping& m) {
            if (!m.exec || !procfs::IsFileMapping(m) || (m.inode == lastInode && m.dev == lastDev))
                return;
            lastDev = m.dev;
            lastInode = m.inode;
            if (std::find(seen.begin(), seen.end(), m.inode) != seen.end())
                return;
            seen.push_back(m.inode);
            if (IsMemoryFile(m.path))
                return;
            const FileState state = StateOf(views, pid, m.path, m.inode, shown);
            if (state != FileState::Current)
                search.found.push_back({static_cast<DWORD>(pid), ShownPath(shown, m.path), state});
        });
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

} // namespace sysinfo
