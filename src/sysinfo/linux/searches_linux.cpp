// The searches of the model over /proc: which processes load a file, and
// which run files deleted or replaced since. A search reads each maps file
// once and looks at nothing else of a process unless one of its files is an
// answer, so it costs little more than reading the maps themselves.

#include "sysinfo/model.h"

#include "common/text.h"
#include "sysinfo/linux/file_state.h"
#include "sysinfo/linux/proc_parse.h"
#include "sysinfo/linux/proc_reader.h"
#include "sysinfo/procroot.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <utility>

namespace sysinfo {
namespace {

using linuxproc::Basename;
using linuxproc::kDeletedMark;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && common::CompareText(a, b) == 0;
}

// Memory a program made for itself (memfd_create) carries a path in the maps
// but no file anyone could replace.
bool IsMemoryFile(std::string_view path) {
    return path.starts_with("/memfd:");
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

// What a search tells of a file it found.
Module Found(pid_t pid, const Hit& h, linuxproc::MappedState now) {
    Module m;
    m.pid = static_cast<DWORD>(pid);
    m.path = now.path.empty() ? procfs::DecodeMapsPath(h.rawPath) : std::move(now.path);
    m.name = std::string(Basename(m.path));
    m.file = FileId{h.dev, h.inode};
    m.state = now.state;
    m.unlinked = now.unlinked;
    m.mapping = FileMapping{h.start, h.end, h.base};
    return m;
}

// Whether a file a process maps is one of its modules: code, or an image
// read from what the process has loaded (asked only about the rest), which
// has its header mapped.
bool IsModule(const Hit& h, const Module& file, const IsImage& isImage) {
    if (h.exec && !h.caseOnly)
        return true;
    return h.base && isImage && isImage(file);
}

// Every process's maps, its search's answers sorted by PID.
template <class PerProcess>
bool SearchMaps(const std::string& root, Search& search, PerProcess perProcess) {
    if (!linuxproc::ForEachProcessMaps(root, perProcess, &search.unreadable))
        return false;
    std::stable_sort(search.found.begin(), search.found.end(),
                     [](const Module& a, const Module& b) { return a.pid < b.pid; });
    return true;
}

} // namespace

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
    q.file = FileId{procfs::MakeDev(major(st.st_dev), minor(st.st_dev)), st.st_ino};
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
                if (m.inode == q.file.index &&
                    (m.dev == q.file.volume ||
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
    linuxproc::FileViews views(root);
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
            Module f = Found(pid, h, linuxproc::StateOf(views, pid, h.rawPath, h.inode));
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

bool IsStale(const Module& module) {
    return module.state != FileState::Current && !IsMemoryFile(module.path);
}

Search FindStaleFiles(const IsImage& isImage) {
    Search search;
    const std::string& root = ProcRoot();
    linuxproc::FileViews views(root);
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
                linuxproc::MappedState unlinked;
                unlinked.state = FileState::Deleted;
                unlinked.unlinked = true;
                unlinked.path = procfs::DecodeMapsPath(h.rawPath);
                unlinked.path.resize(unlinked.path.size() - kDeletedMark.size());
                if (!isImage(Found(pid, h, std::move(unlinked))))
                    continue;
            }
            linuxproc::MappedState now =
                linuxproc::StateOf(views, pid, h.rawPath, h.inode, /*wantPath=*/false);
            if (now.state == FileState::Current)
                continue;
            Module f = Found(pid, h, std::move(now));
            if (IsModule(h, f, isImage))
                search.found.push_back(std::move(f));
        }
    });
    return search;
}

} // namespace sysinfo
