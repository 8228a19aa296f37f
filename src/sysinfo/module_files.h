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
    // Set on Windows where state is not Current.
    std::optional<LoadedVersion> loadedVersion{};
};

// Tells whether a file is a PE image. On Linux it picks the Windows DLLs among
// the files a process maps only for reading (Wine maps a DLL whose sections
// are not page-aligned so), and lets a bare name match such a file whatever
// its case, as Windows names do.
using IsImage = std::function<bool(const std::string& path)>;

// One process's modules, the executable first, as the module snapshot lists
// them. Open a ModuleUsageScope around several calls to count the users once.
Access ReadModuleFiles(DWORD pid, std::vector<ModuleFile>& out, const IsImage& isImage = {});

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

struct LoadedFile {
    DWORD pid = 0;
    std::string path;
    FileState state = FileState::Current;
    std::optional<LoadedVersion> loadedVersion{}; // as in ModuleFile
};
struct Search {
    bool ok = true;              // false when the process table could not be read
    std::vector<LoadedFile> found; // by PID, then in the process's own order
    std::size_t unreadable = 0;  // processes that exist but may not be looked into
};
// Every file that a process has loaded and a query names.
Search FindLoadedFiles(const std::vector<FileQuery>& queries, const IsImage& isImage = {});
// Every module whose file was deleted or replaced after it was loaded.
Search FindStaleFiles();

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

} // namespace sysinfo
