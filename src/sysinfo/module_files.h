#pragma once
// Beyond ToolHelp, for the console program: a process's modules with their
// paths whole and whether the file on disk is still the one loaded, and the
// searches over every process that the questions "who loads this file" and
// "what still runs replaced files" need. Each backend answers them from what
// its system keeps: the memory maps on Linux, the loaded images on Windows.

#include "sysinfo/toolhelp.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sysinfo {

enum class Access { Ok, Gone, Denied };

enum class FileState {
    Current,
    Deleted,  // no file at the path any more
    Replaced, // the path names another file than the one loaded
};
// "", "deleted" or "replaced".
const char* FileStateName(FileState state);

// Where a process has a file mapped, as its memory maps tell: enough to find
// the loaded bytes again once the path names another file. Empty on Windows.
struct FileMapping {
    std::uint64_t dev = 0; // as the maps show them
    std::uint64_t inode = 0;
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

struct ModuleFile {
    DWORD pid = 0;
    std::string name; // the file name
    std::string path; // whole; "" when the system gives none
    std::uint64_t size = 0;
    // The separate mappings of the file in this process, and the processes
    // that have it loaded; none where the system gives no count (Windows
    // keeps only a fixed placeholder for the first, and the second it cannot
    // tell for a module without a path).
    std::optional<DWORD> mappings;
    std::optional<DWORD> users;
    FileState state = FileState::Current;
    FileMapping mapping;
    // Set on Windows where state is not Current.
    std::optional<LoadedVersion> loadedVersion{};
};

struct LoadedFile {
    DWORD pid = 0;
    std::string path;
    FileState state = FileState::Current;
    FileMapping mapping;
    std::optional<LoadedVersion> loadedVersion{}; // as in ModuleFile
};

// Tells whether a file that a process maps only for reading is a PE image,
// judged from what the process has loaded, not from whatever file its path
// names now. On Linux a module is a file mapped as code, or such an image
// (Wine maps a DLL whose sections are not page-aligned only for reading); it
// also lets a bare name match a Windows DLL whatever its case.
using IsImage = std::function<bool(const LoadedFile& file)>;

// One process's modules, the executable first, as the module snapshot lists
// them. Open a ModuleUsageScope around several calls to count the users once.
Access ReadModuleFiles(DWORD pid, std::vector<ModuleFile>& out, const IsImage& isImage = {});

#ifndef _WIN32
// The bytes of a file as a process has it loaded: through its path while that
// still names the same file (as the process sees the path), else through the
// kernel's handle on the mapping (map_files, for root), else from the
// process's memory, where an image lies as it was loaded (an RVA is an offset
// from its first byte) rather than as its file holds it.
class LoadedBytes {
public:
    enum class Layout { File, Image };
    LoadedBytes(int fd, std::uint64_t base, std::uint64_t size, Layout layout)
        : fd_(fd), base_(base), size_(size), layout_(layout) {}
    LoadedBytes(LoadedBytes&& other) noexcept;
    LoadedBytes& operator=(LoadedBytes&&) = delete;
    LoadedBytes(const LoadedBytes&) = delete;
    ~LoadedBytes();

    std::uint64_t Size() const { return size_; }
    Layout GetLayout() const { return layout_; }
    // Fills all of out from offset, or fails.
    bool Read(std::uint64_t offset, std::span<std::byte> out) const;

private:
    int fd_ = -1;
    std::uint64_t base_ = 0;
    std::uint64_t size_ = 0;
    Layout layout_ = Layout::File;
};
// Nothing, with the reason in reason, when none of the ways may be taken.
std::optional<LoadedBytes> OpenLoadedFile(const LoadedFile& file, std::string& reason);
#endif

// A file asked about: a path (it holds a folder) names one file, which must
// exist; a bare name names every file of that name.
struct FileQuery {
    std::string argument;
    bool isPath = false;
    // The file a path names: its device and inode on Linux; on Windows its
    // full path, compared as Windows compares paths.
    std::string fullPath;
    std::uint64_t dev = 0;
    std::uint64_t inode = 0;
};
// Nothing, with the reason in error, when a path names no file.
std::optional<FileQuery> MakeFileQuery(const std::string& argument, std::string& error);

struct Search {
    bool ok = true;              // false when the process table could not be read
    std::vector<LoadedFile> found; // by PID, then in the process's own order
    std::size_t unreadable = 0;  // processes that exist but may not be looked into
    // For each query: the processes that map a file it names only as data
    // (and none as a module), which are not answers. Empty where not counted.
    std::vector<std::size_t> dataOnly;
};
// Every file that a process has loaded and a query names.
Search FindLoadedFiles(const std::vector<FileQuery>& queries, const IsImage& isImage = {});
// Every module whose file was deleted or replaced after it was loaded.
Search FindStaleFiles(const IsImage& isImage = {});

// The name and program path of processes as the process list shows them, for
// the processes a search found, read together; those that have ended are
// left out.
struct ProcessName {
    std::string name;
    std::string path;
};
std::map<DWORD, ProcessName> ReadProcessNames(const std::vector<DWORD>& pids);
// The same split of a process record: the path only when it names a folder.
ProcessName ProcessNameOf(const PROCESSENTRY32& process);

// A process as the console program lists it: the record's numbers, its name
// as the process list shows it, and its program file whenever that can be
// read, even where the list shows the short name (a program started through a
// link of another name) and without the kernel's " (deleted)" mark.
struct ProcessInfo {
    DWORD pid = 0;
    DWORD ppid = 0;
    DWORD threads = 0;
    LONG priority = 0;
    std::string name;
    std::string programFile; // "" when it cannot be read
};
// Nothing when the process table cannot be read.
std::optional<std::vector<ProcessInfo>> ReadProcessTable();

} // namespace sysinfo
