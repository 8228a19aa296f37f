// The module records of the model, read from a process's memory maps: one
// module per file mapped as code (or kept by the caller's IsImage), and the
// count of every file's users that the module lists of one action share.

#include "sysinfo/model.h"

#include "sysinfo/linux/file_state.h"
#include "sysinfo/linux/proc_io.h"
#include "sysinfo/linux/proc_parse.h"
#include "sysinfo/linux/proc_reader.h"
#include "sysinfo/procroot.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_map>

namespace sysinfo {
namespace {

using linuxio::Buffer;
using linuxio::OpenAt;
using linuxio::UniqueFd;

struct FileKeyHash {
    std::size_t operator()(const FileId& k) const {
        return std::hash<std::uint64_t>{}(k.index ^ (k.volume * 0x9e3779b97f4a7c15ull));
    }
};

// Everything one process's maps says about one file.
struct MappedFile {
    FileId key;
    std::uint64_t low;
    std::uint64_t high;
    DWORD mappings;
    bool exec;
    std::string_view path;             // of the lowest mapping, still escaped
    std::uint64_t lowEnd;              // the lowest mapping's end
    std::optional<std::uint64_t> base; // the lowest mapping of offset 0
};

Access AccessOf(int err) {
    return linuxio::FromErrno(err) == linuxio::Error::Denied ? Access::Denied : Access::Gone;
}

// The files of a maps text, each once, in the order of their lowest mapping.
std::vector<MappedFile> GroupByFile(std::string_view text) {
    std::vector<MappedFile> files;
    std::unordered_map<FileId, std::size_t, FileKeyHash> byKey;
    procfs::ForEachMapping(text, [&](const procfs::Mapping& m) {
        if (!procfs::IsFileMapping(m))
            return;
        const FileId key{m.dev, m.inode};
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
    std::stable_sort(files.begin(), files.end(),
                     [](const MappedFile& a, const MappedFile& b) { return a.low < b.low; });
    return files;
}

// The files of a maps text that may be modules: code, and where isImage is
// given whatever it may keep once the file's record is made.
std::vector<MappedFile> ModuleFiles(std::string_view text, const IsImage& isImage) {
    std::vector<MappedFile> files = GroupByFile(text);
    // A module is code: a file only read (a font, a locale archive) is not
    // one, unless isImage keeps it.
    if (!isImage)
        std::erase_if(files, [](const MappedFile& f) { return !f.exec; });
    return files;
}

// Whether the exe link's text names a mapped file, by the path both show.
bool NamesFile(const std::string& link, const MappedFile& f) {
    return procfs::DecodeMapsPath(f.path) == link;
}

// The executable leads. maps may show a different device than stat() on
// stacked file systems, so the path the kernel gives for both is the fallback.
// linkText is what the exe link reads, where the caller already has it. The
// executable's own mapping is mostly the lowest one: where its path names the
// first file, no file before it could be the executable by identity, and the
// stat of the link is saved.
void PutExecutableFirst(int dir, const std::string* linkText, std::vector<MappedFile>& files) {
    if (files.empty())
        return;
    std::string read;
    const bool haveExePath = linkText != nullptr || linuxio::ReadLinkAt(dir, "exe", read);
    const std::string& exePath = linkText != nullptr ? *linkText : read;
    const auto namedExe = [&](const MappedFile& f) { return haveExePath && NamesFile(exePath, f); };
    if (namedExe(files.front()))
        return;
    struct stat exeStat {};
    const bool haveExeStat = ::fstatat(dir, "exe", &exeStat, 0) == 0;
    const auto isExe = [&](const MappedFile& f) {
        if (haveExeStat && f.key.index == exeStat.st_ino &&
            f.key.volume == procfs::MakeDev(major(exeStat.st_dev), minor(exeStat.st_dev)))
            return true;
        return namedExe(f);
    };
    const auto exeIt = std::find_if(files.begin(), files.end(), isExe);
    if (exeIt != files.end())
        std::rotate(files.begin(), exeIt, exeIt + 1);
}

// What the module lists of one pass share: the root, opened once, the buffer
// every maps is read into, and the one look at each mapped path in our view.
class ModulePass {
public:
    ModulePass()
        : root_(ProcRoot()), rootFd_(OpenAt(AT_FDCWD, root_.c_str(), O_PATH | O_DIRECTORY)),
          views_(root_) {}

    // record, where given, is what the process table read of the process: its
    // exe link is not read again.
    Access Read(DWORD pid, const Process* record, std::vector<Module>& out,
                const IsImage& isImage) {
        out.clear();
        if (pid > static_cast<DWORD>(INT_MAX) || !rootFd_)
            return Access::Gone;
        if (pid == 0)
            pid = static_cast<DWORD>(::getpid());
        char name[32];
        std::snprintf(name, sizeof name, "%u", static_cast<unsigned>(pid));
        std::string_view text;
        std::vector<MappedFile> files;
        // A record without a path (its link could not be read then) says
        // nothing of the link now.
        const bool fromRecord = record != nullptr && record->pid == pid && !record->path.empty();
        bool settled = false;
        if (fromRecord) {
            // Where the record's link names the lowest file, the maps alone
            // answer, and no handle on the folder is needed.
            link_ = ShownPath(record->path, record->unlinked);
            char maps[48];
            std::snprintf(maps, sizeof maps, "%s/maps", name);
            if (!linuxio::ReadFileAt(rootFd_.Get(), maps, buf_, text))
                return AccessOf(errno);
            files = ModuleFiles(text, isImage);
            settled = files.empty() || NamesFile(link_, files.front());
        }
        if (!settled) {
            // maps and the exe link are read through one handle on the
            // folder: if the PID is reused meanwhile, lookups through it
            // fail instead of reaching the new process.
            UniqueFd dir = OpenAt(rootFd_.Get(), name, O_PATH | O_DIRECTORY);
            if (!dir)
                return AccessOf(errno);
            if (!linuxio::ReadFileAt(dir.Get(), "maps", buf_, text))
                return AccessOf(errno);
            files = ModuleFiles(text, isImage);
            PutExecutableFirst(dir.Get(), fromRecord ? &link_ : nullptr, files);
        }

        out.reserve(files.size());
        for (const MappedFile& f : files) {
            linuxproc::MappedState now =
                linuxproc::StateOf(views_, static_cast<pid_t>(pid), f.path, f.key.index);
            Module m;
            m.pid = pid;
            m.name = std::string(linuxproc::Basename(now.path));
            m.path = std::move(now.path);
            m.base = f.low;
            m.size = f.high - f.low;
            m.mappings = f.mappings;
            m.file = f.key;
            m.state = now.state;
            m.unlinked = now.unlinked;
            m.mapping = FileMapping{f.low, f.lowEnd, f.base};
            // Wine maps a Windows DLL whose sections are not page-aligned only
            // for reading: it copies them into memory of its own and maps the
            // file's header alone.
            if (f.exec || (f.base && isImage(m)))
                out.push_back(std::move(m));
        }
        return Access::Ok;
    }

private:
    std::string root_;
    UniqueFd rootFd_;
    linuxproc::FileViews views_;
    Buffer buf_;
    std::string link_;
};

} // namespace

Access ReadModules(DWORD pid, std::vector<Module>& out, const IsImage& isImage) {
    return ModulePass().Read(pid, nullptr, out, isImage);
}

void ReadModulesOf(std::span<const Process* const> processes, const EachModules& each,
                   const IsImage& isImage) {
    ModulePass pass;
    std::vector<Module> modules;
    for (const Process* p : processes) {
        const Access access = pass.Read(p->pid, p, modules, isImage);
        each(*p, access, modules);
    }
}

FileKey KeyOfFile(const Module& m) {
    return m.file.Known() ? FileKey{m.file.volume, m.file.index, {}} : FileKey{0, 0, m.path};
}

// The record's path carries the kernel's mark, which only the file's state
// tells from a name that really ends so: the record is the whole read here.
Access ReadModuleRecords(DWORD pid, std::vector<Module>& out) {
    return ReadModules(pid, out);
}

struct UsageCount::Counts {
    // Nothing when the process table could not be read.
    std::optional<linuxproc::FileUsers> users = linuxproc::FileUsers::Count(ProcRoot());
};

std::shared_ptr<UsageCount::Counts> UsageCount::Make() {
    return std::make_shared<Counts>();
}

void CountUsers(std::span<Module> modules, UsageCount& count) {
    // A process without modules (a kernel thread, say) needs no one else's.
    if (modules.empty())
        return;
    const std::optional<linuxproc::FileUsers>& users = count.Get().users;
    for (Module& m : modules)
        m.users = users ? users->Users(m.file.volume, m.file.index, static_cast<pid_t>(m.pid)) : 1;
}

} // namespace sysinfo
