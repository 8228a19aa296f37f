#pragma once
// What the file at a path a process maps is now, against the file it mapped:
// the module reader and the searches both ask it, for every mapped file.

#include "sysinfo/model.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>

namespace sysinfo::linuxproc {

inline constexpr std::string_view kDeletedMark = " (deleted)";

// Files are looked at as the process sees them, through its own root, which
// in a container is not ours. Most processes share ours, and thousands of them
// map the same few hundred files: each mapped path is first asked about once
// in our own view, and only a file that differs there is looked at through the
// process's root. A tree without the root link (a fixture) shares ours.
class FileViews {
public:
    explicit FileViews(std::string root) : root_(std::move(root)) {}

    // The inode at a path as the kernel printed it in a maps line, in our view.
    std::optional<std::uint64_t> OwnInode(std::string_view rawPath);
    // The inode at a path as process pid sees it.
    std::optional<std::uint64_t> InodeIn(pid_t pid, const std::string& path) const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::string root_;
    std::unordered_map<std::string, std::optional<std::uint64_t>, Hash, std::equal_to<>> own_;
};

// A mapped file's state and the path to report for it, without the kernel's
// mark where the kernel marks it unlinked.
struct MappedState {
    FileState state = FileState::Current;
    bool unlinked = false;
    std::string path;
};

// What the file at a mapped path (as the kernel printed it) is now. The
// kernel marks a mapping whose file was unlinked; another file may since have
// taken its name (as an update puts one there), which makes it replaced. A
// name that really ends in the mark is told apart by its inode. The device is
// not compared: stacked file systems show another one in the maps than
// stat() gives. The path is decoded only when asked for (wantPath) or needed,
// so that the many current files of a search cost no copy; otherwise it may
// be left empty.
MappedState StateOf(FileViews& views, pid_t pid, std::string_view rawPath, std::uint64_t inode,
                    bool wantPath = true);

} // namespace sysinfo::linuxproc
