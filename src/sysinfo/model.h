#pragma once
// The one model of processes and modules that both programs read: the
// console program reads it directly, the window program through the ToolHelp
// shape laid over it (toolhelp.h). Each system has one reader that fills
// these records, with the same function names in each (linux/, windows/). A
// new fact about a process or a module is added here, once, and filled by
// both readers.

#ifndef _WIN32
#include "common/unique_fd.h"
#include "platform/version/byte_source.h"
#endif

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace sysinfo {

// The widths of the system's own records, which the model keeps so that
// nothing is lost on the way to them.
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;

enum class Access { Ok, Gone, Denied };

enum class FileState {
    Current,
    Deleted,  // no file at the path any more
    Replaced, // the path names another file than the one loaded
};
// "", "deleted" or "replaced".
const char* FileStateName(FileState state);

// Which file a path names, whatever the spelling of the path or the link it
// was reached by: the device and inode on Linux, the volume's serial number
// and the file index on Windows. Both zero where it is not known.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool Known() const { return volume != 0 || index != 0; }
    bool operator==(const FileId&) const = default;
};

// Which file a module is, to count it and name it once across processes: its
// identity where a volume gives one, else its path as the system compares
// paths (on Windows regardless of case; a replaced image there, or a file
// that cannot be opened).
struct FileKey {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::string path; // "" where the identity tells
    auto operator<=>(const FileKey&) const = default;
};

// Where a process has a file mapped, as its memory maps tell: enough to find
// the loaded bytes again once the path names another file. Empty on Windows,
// where a module's base and size say where its image lies.
struct FileMapping {
    std::uint64_t start = 0; // one of its mappings
    std::uint64_t end = 0;
    std::optional<std::uint64_t> base; // where its first byte is mapped, if it is
};

// The version of the image a process has loaded, where the file at its path
// is no longer that image (read from the process itself): the file's would
// describe other code.
struct LoadedVersion {
    std::string version; // "major.minor.build.revision"; "" when there is none
    std::string error;   // why the image could not be read; "" when it was
};

struct Process {
    DWORD pid = 0;
    DWORD ppid = 0;
    DWORD threads = 0;
    LONG priority = 0;
    // When the process started, in the reader's own unit (clock ticks since
    // boot on Linux, a FILETIME on Windows); 0 when it cannot be read. A
    // process ID alone can be reused: the ID and the start time together
    // name one process.
    std::uint64_t startTime = 0;
    // The system's own short name for it: comm on Linux (a zombie's followed
    // by " <defunct>", as ps shows it), the snapshot's file name on Windows.
    std::string name;
    // The program file, whole and without the kernel's " (deleted)" mark;
    // "" when it cannot be read.
    std::string path;
    // Whether path plausibly names what runs, so that the process list may
    // show it: an interpreter's path would misname a script, and a Wine
    // program shows as its loader.
    bool pathNamesIt = false;
    // Linux: the kernel marks the program file as unlinked.
    bool unlinked = false;
    // Fields of the system's record that Linux has no counterpart for; the
    // window program shows them as the system gives them.
    DWORD usage = 0;
    std::uint64_t defaultHeap = 0;
};

// Who a process belongs to, for what an admin restarts: not a PID but a
// service, a session or a container.
//   Linux (its cgroup, the unified hierarchy else the name=systemd one): unit
//   is the systemd unit that holds it, the first below the slices (cgroups a
//   unit makes below itself, as a container's own, are its own and no unit of
//   the host's): "nginx.service", "session-3.scope", "init.scope"; a unit of
//   a user's own manager is named under the manager's,
//   "user@1000.service/app.service". container is the container the
//   runtime's cgroup names, as "RUNTIME://ID" with RUNTIME one of docker,
//   podman, containerd, cri-o, or kubernetes where only the pod's cgroup
//   tells (the ID as the runtime gives it, 64 hex digits for these).
//   Windows: unit is the names of the services the process hosts, sorted and
//   joined by ","; container is always "".
// "" where there is none.
struct Owner {
    std::string unit;
    std::string container;
    bool operator==(const Owner&) const = default;
};

// A path as the system shows it: with the kernel's " (deleted)" mark where the
// file was unlinked.
std::string ShownPath(const std::string& path, bool unlinked);

// What the process list shows for a process: its program's path where that
// names what runs (as the system shows it, with the kernel's mark), else its
// short name. The window program fits it into its record, the console program
// shows its file name part.
std::string ListedName(const Process& process);

struct Module {
    DWORD pid = 0;
    std::string name; // the file name
    // Whole, and without the kernel's " (deleted)" mark; "" when the system
    // gives none.
    std::string path;
    std::uint64_t base = 0; // the lowest address of the module
    std::uint64_t size = 0; // from there to the end of its highest mapping
    // The separate mappings of the file in this process, and the processes
    // that have it loaded (filled by CountUsers); none where the system
    // gives no count (Windows keeps only a fixed placeholder for the first,
    // and the second it cannot tell for a module without a path).
    std::optional<DWORD> mappings;
    std::optional<DWORD> users;
    FileId file;
    FileState state = FileState::Current;
    // Linux: the kernel marks the mapped file as unlinked.
    bool unlinked = false;
    FileMapping mapping;
    // Set on Windows where state is not Current.
    std::optional<LoadedVersion> loadedVersion{};
    // Windows fills some fields of its module record with constants (the
    // module ID, the usage counts); the window program shows them as the
    // system gives them. Linux has none: there the record's fields are the
    // file's inode and the counts above.
    struct SystemRecord {
        DWORD moduleId = 0;
        DWORD globalUsage = 0;
        DWORD processUsage = 0;
    };
    std::optional<SystemRecord> systemRecord;
};

FileKey KeyOfFile(const Module& module);

// Tells whether a file that a process maps only for reading is a PE image,
// judged from what the process has loaded, not from whatever file its path
// names now. On Linux a module is a file mapped as code, or such an image
// (Wine maps a DLL whose sections are not page-aligned only for reading); it
// also lets a bare name match a Windows DLL whatever its case.
using IsImage = std::function<bool(const Module& module)>;

// Every process that could be read whole, by PID; nothing when the process
// table itself cannot be read. A process that ends while it is read is left
// out, never half-filled.
std::optional<std::vector<Process>> ReadProcesses();
// The given processes, as ReadProcesses reads them, by PID; those that have
// ended are left out.
std::optional<std::vector<Process>> ReadProcessesOf(std::span<const DWORD> pids);

// Who each of the processes belongs to, by PID; a process that belongs to
// no unit and no container, or whose owner cannot be read (it ended, it may
// not be looked into), is left out. Read for all of them at once: on Windows
// one question to the service manager answers for every process.
std::map<DWORD, Owner> ReadOwners(std::span<const Process> processes);

// One process's modules, the executable first, as the module snapshot lists
// them; users are left for CountUsers.
Access ReadModules(DWORD pid, std::vector<Module>& out, const IsImage& isImage = {});
// The modules of many processes, each list as ReadModules reads it, in one
// pass that shares what the lists have in common, for a command that reads
// them all: each is called once per process, in the order given, with what
// reading its modules gave.
using EachModules =
    std::function<void(const Process& process, Access access, std::vector<Module>& modules)>;
void ReadModulesOf(std::span<const Process* const> processes, const EachModules& each,
                   const IsImage& isImage = {});
// The same list with only what the system's own module record holds (name,
// path, base, size, the record's fields), for the window program's snapshot:
// where finding a file's state and identity costs a look at each file
// (Windows), they are left unknown.
Access ReadModuleRecords(DWORD pid, std::vector<Module>& out);

// How many processes load each file. Counting means reading the modules of
// every process, which costs more than one process's list: the caller holds
// one count for the lists of one action (a command, a click), and it is made
// when the first of them needs it.
class UsageCount {
public:
    UsageCount() = default;
    UsageCount(UsageCount&&) noexcept = default;
    UsageCount& operator=(UsageCount&&) noexcept = default;
    UsageCount(const UsageCount&) = delete;
    UsageCount& operator=(const UsageCount&) = delete;

    struct Counts; // the reader's own
    Counts& Get(); // made on first use

private:
    // Each reader makes its own kind; the pointer's deleter is taken from
    // there, so the count is destroyed wherever its holder is.
    static std::shared_ptr<Counts> Make();
    std::shared_ptr<Counts> counts_;
};
// Fills each module's users from count. A process that started after the
// count still counts as a user of its own modules.
void CountUsers(std::span<Module> modules, UsageCount& count);

#ifndef _WIN32
// The bytes of a file as a process has it loaded: through its path while that
// still names the same file (as the process sees the path), else through the
// kernel's handle on the mapping (map_files, for root), else from the
// process's memory, where an image lies as it was loaded (an RVA is an offset
// from its first byte) rather than as its file holds it.
// The PE reader and the digests read it as any other byte source.
class LoadedBytes final : public platform::verinfo::ByteSource {
public:
    enum class Layout { File, Image };
    LoadedBytes(common::UniqueFd fd, std::uint64_t base, std::uint64_t size, Layout layout)
        : fd_(std::move(fd)), base_(base), size_(size), layout_(layout) {}

    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::span<std::byte> out) override;
    bool imageLayout() const override { return layout_ == Layout::Image; }

private:
    common::UniqueFd fd_;
    std::uint64_t base_ = 0;
    std::uint64_t size_ = 0;
    Layout layout_ = Layout::File;
};
// Nothing, with the reason in reason, when none of the ways may be taken.
std::optional<LoadedBytes> OpenLoadedFile(const Module& module, std::string& reason);
#endif

// A file asked about: a path (it holds a folder) names one file, which must
// exist; a bare name names every file of that name.
struct FileQuery {
    std::string argument;
    bool isPath = false;
    std::string fullPath; // the path made absolute, as the system spells it
    FileId file;          // the file the path names
};
// Nothing, with the reason in error, when a path names no file.
std::optional<FileQuery> MakeFileQuery(const std::string& argument, std::string& error);

struct Search {
    bool ok = true;             // false when the process table could not be read
    std::vector<Module> found;  // by PID, then in the process's own order
    std::size_t unreadable = 0; // processes that exist but may not be looked into
    // For each query: the processes that map a file it names only as data
    // (and none as a module), which are not answers. Empty where not counted.
    std::vector<std::size_t> dataOnly;
};
// Every module of any process that a query names. A search fills of each
// module what the question needs: its pid, path, file, state, mapping and
// loaded version.
Search FindLoadedFiles(const std::vector<FileQuery>& queries, const IsImage& isImage = {});
// Every module whose file was deleted or replaced after it was loaded.
Search FindStaleFiles(const IsImage& isImage = {});
// Whether a module, as ReadModules reads it, is one FindStaleFiles finds:
// memory a program made for itself (Linux's memfd) has a path but no file
// that could be replaced, and is never stale.
bool IsStale(const Module& module);

} // namespace sysinfo
