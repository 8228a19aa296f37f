#include "sysinfo/linux/file_state.h"

#include "sysinfo/linux/proc_parse.h"

#include <sys/stat.h>

namespace sysinfo::linuxproc {
namespace {

std::optional<std::uint64_t> InodeAt(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_ino;
}

} // namespace

std::optional<std::uint64_t> FileViews::OwnInode(std::string_view rawPath) {
    const auto it = own_.find(rawPath);
    if (it != own_.end())
        return it->second;
    const std::optional<std::uint64_t> inode = InodeAt(procfs::DecodeMapsPath(rawPath));
    own_.emplace(std::string(rawPath), inode);
    return inode;
}

std::optional<std::uint64_t> FileViews::InodeIn(pid_t pid, const std::string& path) const {
    const std::string processRoot = root_ + "/" + std::to_string(pid) + "/root";
    struct stat st {};
    if (::stat(processRoot.c_str(), &st) != 0)
        return InodeAt(path);
    return InodeAt(processRoot + path);
}

MappedState StateOf(FileViews& views, pid_t pid, std::string_view rawPath, std::uint64_t inode,
                    bool wantPath) {
    MappedState out;
    if (rawPath.ends_with(kDeletedMark)) {
        out.path = procfs::DecodeMapsPath(rawPath);
        if (views.InodeIn(pid, out.path) == inode)
            return out;
        out.unlinked = true;
        out.path.resize(out.path.size() - kDeletedMark.size());
        out.state = views.InodeIn(pid, out.path) ? FileState::Replaced : FileState::Deleted;
        return out;
    }
    if (views.OwnInode(rawPath) != inode) {
        out.path = procfs::DecodeMapsPath(rawPath);
        const std::optional<std::uint64_t> now = views.InodeIn(pid, out.path);
        if (now && *now != inode)
            out.state = FileState::Replaced;
        return out;
    }
    if (wantPath)
        out.path = procfs::DecodeMapsPath(rawPath);
    return out;
}

} // namespace sysinfo::linuxproc
