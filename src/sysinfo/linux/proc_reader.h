#pragma once
// Builds the contents of a snapshot from a /proc tree. Everything is read when the
// snapshot is taken; the ToolHelp layer only walks the vectors afterwards.

#include "sysinfo/toolhelp.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace sysinfo::linuxproc {

// What a process snapshot keeps: a few numbers per process and all names in one
// buffer, rather than a full PROCESSENTRY32 each, so a crowded system costs a
// few bytes per row and no big copies while the list grows.
struct ProcessList {
    struct Row {
        DWORD pid;
        DWORD ppid;
        DWORD threads;
        LONG priority;
        std::uint64_t startTime; // stat (22)
        std::uint32_t nameOffset;
        std::uint32_t nameLength;
        std::uint32_t programOffset = 0; // in names; kept only when asked for
        std::uint32_t programLength = 0;
    };
    std::vector<Row> rows;
    std::string names;

    // The ToolHelp record of row i.
    void Fill(std::size_t i, PROCESSENTRY32& pe) const;
    // The program file of row i, without the kernel's " (deleted)" mark; empty
    // when it could not be read or was not asked for.
    std::string_view ProgramFile(std::size_t i) const;
};

// Every process that could be read whole; nothing when the root cannot be
// read. programFiles keeps each one's program file as well.
std::optional<ProcessList> ReadProcesses(const std::string& root, bool programFiles = false);
// The given processes, as ReadProcesses reads them, in the order given; those
// that have ended are left out.
std::optional<ProcessList> ReadProcessesOf(const std::string& root, const std::vector<pid_t>& pids);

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

// Gives the count of users to take GlblcntUsage from, asked only when the
// process maps a file at all; nullptr when none can be made.
using FileUsersSource = std::function<std::shared_ptr<const FileUsers>()>;

// The modules of one process, the executable first. An empty list when that
// process cannot be read or has ended; nothing when the root cannot be read.
std::optional<std::vector<MODULEENTRY32>> ReadModules(const std::string& root, pid_t pid,
                                                      const FileUsersSource& users);

// A module with what its record cannot hold: the path whole, as the maps
// line gives it (escaped, with the kernel's " (deleted)" mark where it has
// one), and the file's identity.
struct ModuleFile {
    MODULEENTRY32 entry;
    std::string rawPath;
    std::uint64_t dev = 0;
    std::uint64_t inode = 0;
    std::uint64_t start = 0; // its first mapping in the maps
    std::uint64_t end = 0;
    std::optional<std::uint64_t> base; // where its offset 0 is mapped
};
enum class Access { Ok, Gone, Denied };
struct ModuleFiles {
    Access access = Access::Ok;
    std::vector<ModuleFile> modules;
};
// The modules as ReadModules reads them: the files mapped executable, and of
// the files mapped only for reading those that keepReadOnly, when given,
// keeps (Wine maps a Windows DLL whose sections are not page-aligned that way:
// it copies them into memory of its own and maps the file's header alone).
// keepReadOnly is given the record the file would have.
using KeepFile = std::function<bool(const ModuleFile& file)>;
// The count of users that the ModuleUsageScopes open now share (made if
// needed), as the module snapshots use it; kept by the ToolHelp backend.
std::shared_ptr<const FileUsers> SharedFileUsers(const std::string& root);
std::optional<ModuleFiles> ReadModuleFiles(const std::string& root, pid_t pid,
                                           const FileUsersSource& users,
                                           const KeepFile& keepReadOnly = {});

// stat (22) of one process as the tree shows it now; 0 when it cannot be read.
std::uint64_t ReadStartTime(const std::string& root, pid_t pid);

// stat (9) of one process as the tree shows it now; nothing when it cannot be read.
std::optional<std::uint64_t> ReadFlags(const std::string& root, pid_t pid);

} // namespace sysinfo::linuxproc
