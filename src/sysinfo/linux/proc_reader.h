#pragma once
// The walk of a /proc tree that the Linux reader of the model is built on:
// its process folders, each process's maps read in turn, and the count of
// every file's users that one pass over those maps gives.

#include "sysinfo/model.h"

#include <cstdint>
#include <dirent.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace sysinfo::linuxproc {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// The listing of the root; its descriptor is also the base for every openat.
DirPtr OpenRoot(const std::string& root);

// Process folders are the entries named by a decimal PID; 0 for anything else.
pid_t PidFromName(const char* name);

std::string_view Basename(std::string_view path);

// Reads the maps of every process under root in turn, calling visit(pid,
// text) for each that could be read; the text lives until the next call.
// Processes that exist but may not be looked into are counted in denied.
// False when the root cannot be read.
using MapsVisitor = std::function<void(pid_t pid, std::string_view text)>;
bool ForEachProcessMaps(const std::string& root, const MapsVisitor& visit,
                        std::size_t* denied = nullptr);

// How many processes map each file, from one pass over the maps of every
// process that can be read. Counting every file, not only those of one
// process, lets the module lists of several processes share one pass.
class FileUsers {
public:
    // Nothing when the root cannot be read.
    static std::optional<FileUsers> Count(const std::string& root);

    // The users of a file that process `pid` maps: that process is one of them
    // even when its maps could not be read or changed after the pass.
    DWORD Users(std::uint64_t dev, std::uint64_t inode, pid_t pid) const;

private:
    struct Slot {
        std::uint64_t dev = 0;
        std::uint64_t inode = 0; // 0: empty; files of a file system never have it
        DWORD users = 0;
        std::uint32_t lastReader = 0; // which process counted it last
    };
    // The slot of the file, or the empty slot where it would go.
    static std::size_t Probe(const std::vector<Slot>& slots, std::uint64_t dev,
                             std::uint64_t inode);
    Slot& Insert(std::uint64_t dev, std::uint64_t inode);
    const Slot* Find(std::uint64_t dev, std::uint64_t inode) const;

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::vector<pid_t> read_; // sorted
};

// stat (22) of one process as the tree shows it now; 0 when it cannot be read.
std::uint64_t ReadStartTime(const std::string& root, pid_t pid);

// stat (9) of one process as the tree shows it now; nothing when it cannot be read.
std::optional<std::uint64_t> ReadFlags(const std::string& root, pid_t pid);

} // namespace sysinfo::linuxproc
