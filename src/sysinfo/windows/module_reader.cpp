// The modules on Windows: the system's wide module snapshot, each module with
// its path whole, which file it is (the volume's serial number and the file's
// index), and whether the file at its path is still the one loaded.
//
// That is told by the image's headers: the link time stamp and the image size
// in the process's memory against the same fields in the file at the
// module's path. An update that replaces a DLL writes another build, which
// differs in at least one of them. The version of such a module is read from
// the image in the process: the file's would describe other code.
//
// The module snapshot's usage counts are no counts: the system documents them
// as not meaningful, usually 0xFFFF, which is what every record has. They are
// kept as the system gives them, for the window program; the processes that
// load a file are counted from the modules of every process instead, and a
// module's mappings are not known.

#include "sysinfo/model.h"

#include "common/text.h"
#include "common/wide_text.h"
#include "platform/version/byte_source.h"
#include "platform/version/image_version.h"
#include "platform/version/version_details.h"

// After our headers on purpose: <windows.h> defines MAX_PATH and
// INVALID_HANDLE_VALUE as macros.
#include "sysinfo/windows/toolhelp_functions.h"
#include "sysinfo/windows/unique_handle.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <utility>

namespace sysinfo {
namespace {

template <std::size_t N> std::wstring_view Field(const wchar_t (&text)[N]) {
    return std::wstring_view(text, ::wcsnlen(text, N));
}

bool SamePath(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring_view FileNameOf(std::wstring_view path) {
    const std::size_t cut = path.find_last_of(L"\\/:");
    return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

// The path as the system compares paths: in upper case.
std::wstring UpperPath(const std::wstring& path) {
    if (path.empty())
        return path;
    std::wstring upper(path.size(), L'\0');
    const int n =
        ::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, path.data(),
                       static_cast<int>(path.size()), upper.data(), static_cast<int>(upper.size()));
    return n == static_cast<int>(path.size()) ? upper : path;
}

// What the system says of an error, in English as the rest of our messages
// (a message in two languages reads as neither); our own words for the
// common ones where the system has no English texts.
std::string ErrorText(::DWORD code) {
    wchar_t* text = nullptr;
    const ::DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                           FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                       reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (n > 0 && text != nullptr)
        out = common::Utf8FromWide(std::wstring_view(text, n));
    if (text != nullptr)
        ::LocalFree(text);
    // The message is a sentence with its own line end; ours go after a colon.
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    if (!out.empty())
        return out;
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        return "The system cannot find the file specified";
    case ERROR_PATH_NOT_FOUND:
        return "The system cannot find the path specified";
    case ERROR_ACCESS_DENIED:
        return "Access is denied";
    case ERROR_INVALID_NAME:
        return "The filename, directory name, or volume label syntax is incorrect";
    case ERROR_SHARING_VIOLATION:
        return "The file is being used by another process";
    case ERROR_FILENAME_EXCED_RANGE:
        return "The filename or extension is too long";
    default:
        return "Windows error " + std::to_string(code);
    }
}

// Calls that fill a buffer and answer the length they need when it is short:
// GetFullPathNameW and GetLongPathNameW. Empty on failure, with the error left
// for GetLastError.
template <class Call> std::wstring GrowingBuffer(Call call) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ::DWORD n = call(buffer.data(), static_cast<::DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(n);
    }
    return {};
}

std::wstring FullPathOf(const std::wstring& path) {
    return GrowingBuffer([&](wchar_t* out, ::DWORD size) {
        return ::GetFullPathNameW(path.c_str(), size, out, nullptr);
    });
}

std::wstring LongPathOf(const std::wstring& path) {
    return GrowingBuffer(
        [&](wchar_t* out, ::DWORD size) { return ::GetLongPathNameW(path.c_str(), out, size); });
}

// Every sharing mode: the loader holds the file open, and an updater may too.
UniqueHandle OpenFile(const std::wstring& path, ::DWORD access) {
    return UniqueHandle(::CreateFileW(path.c_str(), access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileId IdentityOf(::HANDLE file) {
    ::BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info))
        return {};
    return FileId{info.dwVolumeSerialNumber,
                  std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

// Snapshots of the modules of a process. The system asks to be tried again
// while the process's module list changes under it (ERROR_BAD_LENGTH); a few
// tries are enough, and a bound keeps a busy process from holding us.
UniqueHandle ModuleSnapshot(::DWORD pid, Access& access) {
    // A 64-bit program sees a 32-bit process's own DLLs only when it asks for
    // them too.
#ifdef _WIN64
    constexpr ::DWORD kFlags = TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32;
#else
    constexpr ::DWORD kFlags = TH32CS_SNAPMODULE;
#endif
    const ToolHelpFunctions& system = ToolHelp();
    // Process 0 stands for the caller in a snapshot; the idle process that has
    // that ID has no modules anyone may read.
    if (pid == 0) {
        access = Access::Denied;
        return {};
    }
    if (system.createSnapshot == nullptr || system.module32First == nullptr ||
        system.module32Next == nullptr) {
        access = Access::Gone;
        return {};
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        UniqueHandle snapshot(system.createSnapshot(kFlags, pid), system.closeHandle);
        if (snapshot) {
            access = Access::Ok;
            return snapshot;
        }
        const ::DWORD error = ::GetLastError();
        if (error == ERROR_BAD_LENGTH)
            continue;
        // ERROR_PARTIAL_COPY: a 64-bit process seen from a 32-bit program, or
        // one that is still starting. Either exists and cannot be read.
        access = error == ERROR_ACCESS_DENIED || error == ERROR_PARTIAL_COPY ? Access::Denied
                                                                             : Access::Gone;
        return {};
    }
    access = Access::Denied;
    return {};
}

// The two header fields that tell one build of an image from another.
struct ImageStamp {
    std::uint32_t timeDateStamp = 0;
    std::uint32_t sizeOfImage = 0;
    bool operator==(const ImageStamp&) const = default;
};

std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// The headers of an image through read(offset, buffer, size), from a file or
// from memory alike: the DOS header's e_lfanew, then the signature, the file
// header (TimeDateStamp at 4) and the optional header (SizeOfImage at 56, in
// PE32 and PE32+ alike).
template <class Read> std::optional<ImageStamp> StampOf(Read read) {
    std::array<unsigned char, 0x40> dos{};
    if (!read(0, dos.data(), dos.size()) || dos[0] != 'M' || dos[1] != 'Z')
        return std::nullopt;
    const std::uint32_t lfanew = Le32(dos.data() + 0x3c);
    std::array<unsigned char, 4 + 20 + 60> nt{};
    if (!read(lfanew, nt.data(), nt.size()) || std::memcmp(nt.data(), "PE\0\0", 4) != 0)
        return std::nullopt;
    const unsigned magic = nt[24] | nt[25] << 8;
    if (magic != 0x10b && magic != 0x20b)
        return std::nullopt;
    return ImageStamp{Le32(nt.data() + 4 + 4), Le32(nt.data() + 24 + 56)};
}

// What is at a module's path now: no file (missing), or the file there with
// its stamp; no stamp when there is a file we cannot read, which is taken as
// the one loaded.
struct FileNow {
    bool missing = false;
    std::optional<ImageStamp> stamp;
    FileId file;
};

FileNow FileAt(const std::wstring& path) {
    FileNow now;
    const UniqueHandle file = OpenFile(path, GENERIC_READ);
    if (!file) {
        const ::DWORD error = ::GetLastError();
        now.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        // A file we may not read may still tell which file it is.
        if (!now.missing)
            if (const UniqueHandle attributes = OpenFile(path, FILE_READ_ATTRIBUTES))
                now.file = IdentityOf(attributes.Get());
        return now;
    }
    now.file = IdentityOf(file.Get());
    // Wine puts a stand-in into the prefix for a DLL it loads from its own
    // tree; its headers are not the loaded image's, and nobody replaced it.
    std::array<char, 0x40 + 21> head{};
    ::DWORD got = 0;
    if (::ReadFile(file.Get(), head.data(), static_cast<::DWORD>(head.size()), &got, nullptr) &&
        got == head.size() && std::memcmp(head.data() + 0x40, "Wine placeholder DLL", 21) == 0)
        return now;
    now.stamp = StampOf([&](std::uint32_t offset, void* out, std::size_t size) {
        ::OVERLAPPED at{};
        at.Offset = offset;
        ::DWORD read = 0;
        return ::ReadFile(file.Get(), out, static_cast<::DWORD>(size), &read, &at) != 0 &&
               read == size;
    });
    return now;
}

// The files at the modules' paths within one reading, each opened once: the
// same DLLs are loaded by most processes.
class Files {
public:
    const FileNow& At(const std::wstring& path) {
        auto it = files_.find(path);
        if (it == files_.end())
            it = files_.emplace(path, FileAt(path)).first;
        return it->second;
    }

    // Which file a path names now, without reading it.
    FileId IdAt(const std::wstring& path) {
        if (const auto it = files_.find(path); it != files_.end())
            return it->second.file;
        auto it = ids_.find(path);
        if (it == ids_.end()) {
            const UniqueHandle file = OpenFile(path, FILE_READ_ATTRIBUTES);
            it = ids_.emplace(path, file ? IdentityOf(file.Get()) : FileId{}).first;
        }
        return it->second;
    }

private:
    std::map<std::wstring, FileNow> files_;
    std::map<std::wstring, FileId> ids_;
};

// A process opened for reading its memory, or why it could not be.
struct ProcessMemory {
    UniqueHandle handle;
    ::DWORD error = 0;
};

// One module as the snapshot gives it, with its path whole.
struct Entry {
    ::MODULEENTRY32W record;
    std::wstring path;
};

// The snapshot's path holds at most MAX_PATH - 1 characters; one that fills
// it may have been cut, and the process is asked for the whole one (through
// a call of Windows 7, looked up by name; on Vista such a path stays unknown).
std::wstring WholePath(const ::MODULEENTRY32W& record, ::HANDLE process) {
    const std::wstring_view shown = Field(record.szExePath);
    if (shown.size() < MAX_PATH - 1)
        return std::wstring(shown);
    using ModuleFileNameFn = ::DWORD(WINAPI*)(::HANDLE, ::HMODULE, wchar_t*, ::DWORD);
    static const auto query = common::ProcAddress<ModuleFileNameFn>(
        ::GetModuleHandleW(L"kernel32.dll"), "K32GetModuleFileNameExW");
    if (query == nullptr || process == nullptr)
        return {};
    std::wstring path(32768, L'\0');
    const ::DWORD n =
        query(process, record.hModule, path.data(), static_cast<::DWORD>(path.size()));
    if (n == 0 || n >= path.size())
        return {};
    path.resize(n);
    return path;
}

// The modules of one process, the executable first; process is left open for
// the headers when the process lets us read them.
Access ReadEntries(::DWORD pid, std::vector<Entry>& out, ProcessMemory& process) {
    out.clear();
    Access access = Access::Ok;
    const UniqueHandle snapshot = ModuleSnapshot(pid, access);
    if (!snapshot)
        return access;
    const ToolHelpFunctions& system = ToolHelp();
    process.handle = UniqueHandle(
        system.openProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid),
        system.closeHandle);
    process.error = process.handle ? 0 : ::GetLastError();
    ::MODULEENTRY32W record{};
    record.dwSize = sizeof record;
    for (::BOOL more = system.module32First(snapshot.Get(), &record); more;
         more = system.module32Next(snapshot.Get(), &record))
        out.push_back(Entry{record, WholePath(record, process.handle.Get())});
    return Access::Ok;
}

std::optional<ImageStamp> LoadedStamp(const Entry& m, const ProcessMemory& process) {
    const ::BYTE* base = m.record.modBaseAddr;
    const ::DWORD imageSize = m.record.modBaseSize;
    if (!process.handle || base == nullptr)
        return std::nullopt;
    return StampOf([&](std::uint32_t offset, void* out, std::size_t size) {
        if (offset > imageSize || size > imageSize - offset)
            return false;
        SIZE_T done = 0;
        return ::ReadProcessMemory(process.handle.Get(), base + offset, out, size, &done) != 0 &&
               done == size;
    });
}

// A loaded image in its process's memory, where an RVA is an offset from the
// module's base; only what a reader asks for is read.
class ProcessImage final : public platform::verinfo::ByteSource {
public:
    ProcessImage(::HANDLE process, const ::BYTE* base, ::DWORD size)
        : process_(process), base_(base), size_(size) {}

    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::span<std::byte> out) override {
        if (offset > size_ || out.size() > size_ - offset)
            return false;
        SIZE_T done = 0;
        if (::ReadProcessMemory(process_, base_ + offset, out.data(), out.size(), &done) &&
            done == out.size())
            return true;
        error_ = ::GetLastError();
        return false;
    }
    // The error of the first read the system refused; 0 when none was.
    ::DWORD error() const { return error_; }

private:
    ::HANDLE process_;
    const ::BYTE* base_;
    std::uint64_t size_;
    ::DWORD error_ = 0;
};

// The version of the image a module is, read from the process that has it
// loaded, or why it cannot be read.
LoadedVersion LoadedVersionOf(const Entry& m, const ProcessMemory& process) {
    LoadedVersion out;
    if (!process.handle) {
        out.error = "the process cannot be read: " + ErrorText(process.error);
        return out;
    }
    ProcessImage image(process.handle.Get(), m.record.modBaseAddr, m.record.modBaseSize);
    const auto fixed = platform::verinfo::loadedImageFixedInfo(image, ::GetUserDefaultUILanguage());
    if (fixed)
        out.version = platform::FormatVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    else if (image.error() != 0)
        out.error = "the loaded image cannot be read: " + ErrorText(image.error());
    return out;
}

// What the system's own record of a module holds.
Module RecordOf(::DWORD pid, const Entry& m) {
    Module out;
    out.pid = pid;
    out.name = common::Utf8FromWide(Field(m.record.szModule));
    out.path = common::Utf8FromWide(m.path);
    out.base = reinterpret_cast<std::uintptr_t>(m.record.modBaseAddr);
    out.size = m.record.modBaseSize;
    out.systemRecord =
        Module::SystemRecord{m.record.th32ModuleID, m.record.GlblcntUsage, m.record.ProccntUsage};
    return out;
}

// A module of the model, filled of what the question needs: its file's state
// and identity always, the loaded image's version where asked.
class Reading {
public:
    Module Of(::DWORD pid, const Entry& m, const ProcessMemory& process, bool withVersion) {
        Module out = RecordOf(pid, m);
        if (m.path.empty())
            return out;
        const FileNow& now = files_.At(m.path);
        const std::optional<ImageStamp> loaded = LoadedStamp(m, process);
        if (now.missing)
            out.state = FileState::Deleted;
        else if (loaded && now.stamp && !(*now.stamp == *loaded))
            out.state = FileState::Replaced;
        // The image of a replaced module is no longer the file at its path:
        // it is told by the build it was (and, where users are counted, its
        // path), on no volume.
        if (out.state == FileState::Replaced)
            out.file = FileId{0, std::uint64_t{loaded->timeDateStamp} << 32 | loaded->sizeOfImage};
        else
            out.file = now.file;
        if (withVersion && out.state != FileState::Current)
            out.loadedVersion = LoadedVersionOf(m, process);
        return out;
    }

    Files& files() { return files_; }

private:
    Files files_;
};

// Every process of the process list in turn, with its modules; the ones that
// exist but cannot be read are counted, the ones that ended meanwhile left out.
template <class PerProcess> bool ForEachProcess(Search& search, PerProcess perProcess) {
    const ToolHelpFunctions& system = ToolHelp();
    if (system.createSnapshot == nullptr || system.process32First == nullptr ||
        system.process32Next == nullptr)
        return false;
    std::vector<::DWORD> pids;
    {
        const UniqueHandle snapshot(system.createSnapshot(TH32CS_SNAPPROCESS, 0),
                                    system.closeHandle);
        if (!snapshot)
            return false;
        ::PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (::BOOL more = system.process32First(snapshot.Get(), &entry); more;
             more = system.process32Next(snapshot.Get(), &entry))
            pids.push_back(entry.th32ProcessID);
    }
    std::vector<Entry> modules;
    for (const ::DWORD pid : pids) {
        ProcessMemory process;
        const Access access = ReadEntries(pid, modules, process);
        if (access == Access::Denied)
            ++search.unreadable;
        if (access == Access::Ok)
            perProcess(pid, modules, process);
    }
    std::stable_sort(search.found.begin(), search.found.end(),
                     [](const Module& a, const Module& b) { return a.pid < b.pid; });
    return true;
}

} // namespace

// A replaced image is told by the build it was, on no volume: there its path
// tells it from another build's.
FileKey KeyOfFile(const Module& m) {
    return {m.file.volume, m.file.index,
            m.file.volume != 0 ? std::string()
                               : common::Utf8FromWide(UpperPath(common::WideFromUtf8(m.path)))};
}

// How many processes load each file, from the modules of every process the
// program may read.
struct UsageCount::Counts {
    Counts() {
        Search ignored;
        Reading reading;
        ForEachProcess(ignored, [&](::DWORD pid, const std::vector<Entry>& modules,
                                    const ProcessMemory& process) {
            counted.insert(pid);
            std::set<FileKey> seen;
            for (const Entry& m : modules) {
                if (m.path.empty())
                    continue;
                const FileKey key = KeyOfFile(reading.Of(pid, m, process, false));
                if (seen.insert(key).second)
                    ++users[key];
            }
        });
    }

    std::map<FileKey, DWORD> users;
    std::set<DWORD> counted;
};

std::shared_ptr<UsageCount::Counts> UsageCount::Make() {
    return std::make_shared<Counts>();
}

void CountUsers(std::span<Module> modules, UsageCount& count) {
    UsageCount::Counts& counts = count.Get();
    for (Module& m : modules) {
        // A module without a path cannot be told from another.
        if (m.path.empty()) {
            m.users.reset();
            continue;
        }
        const auto it = counts.users.find(KeyOfFile(m));
        const DWORD others = it == counts.users.end() ? 0 : it->second;
        // A process that started after the count loads its own modules too.
        m.users = counts.counted.count(m.pid) != 0 ? std::max<DWORD>(others, 1) : others + 1;
    }
}

Access ReadModules(DWORD pid, std::vector<Module>& out, const IsImage&) {
    out.clear();
    std::vector<Entry> entries;
    ProcessMemory process;
    const Access access = ReadEntries(pid, entries, process);
    Reading reading;
    for (const Entry& m : entries)
        out.push_back(reading.Of(pid, m, process, true));
    return access;
}

// One Reading serves the pass: a file that many processes load is looked at
// once.
void ReadModulesOf(std::span<const Process* const> processes, const EachModules& each,
                   const IsImage&) {
    Reading reading;
    std::vector<Entry> entries;
    std::vector<Module> modules;
    for (const Process* p : processes) {
        modules.clear();
        ProcessMemory process;
        const Access access = ReadEntries(p->pid, entries, process);
        for (const Entry& m : entries)
            modules.push_back(reading.Of(p->pid, m, process, true));
        each(*p, access, modules);
    }
}

Access ReadModuleRecords(DWORD pid, std::vector<Module>& out) {
    out.clear();
    std::vector<Entry> entries;
    ProcessMemory process;
    const Access access = ReadEntries(pid, entries, process);
    for (const Entry& m : entries)
        out.push_back(RecordOf(pid, m));
    return access;
}

std::optional<FileQuery> MakeFileQuery(const std::string& argument, std::string& error) {
    FileQuery q;
    q.argument = argument;
    // "/" is a separator to the system as much as "\".
    q.isPath = argument.find_first_of("\\/:") != std::string::npos;
    if (!q.isPath)
        return q;
    const std::wstring full = FullPathOf(common::WideFromUtf8(argument));
    if (full.empty() || ::GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = ErrorText(::GetLastError());
        return std::nullopt;
    }
    // The loader names files by their long names; a short (8.3) name given
    // here is the same file.
    const std::wstring longPath = LongPathOf(full);
    q.fullPath = common::Utf8FromWide(longPath.empty() ? full : longPath);
    if (const UniqueHandle file = OpenFile(full, FILE_READ_ATTRIBUTES))
        q.file = IdentityOf(file.Get());
    return q;
}

Search FindLoadedFiles(const std::vector<FileQuery>& queries, const IsImage&) {
    // A query made ready for comparing: the path in wide characters.
    struct Wanted {
        bool isPath = false;
        std::wstring text; // the full path, or the bare name
        FileId file;
    };
    std::vector<Wanted> wanted;
    for (const FileQuery& q : queries)
        wanted.push_back(
            {q.isPath, common::WideFromUtf8(q.isPath ? q.fullPath : q.argument), q.file});
    Reading reading;
    // A program that loaded a file by its short name keeps that name.
    std::map<std::wstring, std::wstring> longNames;
    const auto longName = [&](const std::wstring& path) -> const std::wstring& {
        auto it = longNames.find(path);
        if (it == longNames.end()) {
            std::wstring found = LongPathOf(path);
            it = longNames.emplace(path, found.empty() ? path : std::move(found)).first;
        }
        return it->second;
    };
    // A path names the file it reaches, by any spelling or link: the file at
    // the module's path is compared with it, and so is the path itself, which
    // still names a module whose file was replaced.
    const auto matches = [&](const Entry& m) {
        const std::wstring_view name =
            m.path.empty() ? Field(m.record.szModule) : FileNameOf(m.path);
        for (const Wanted& q : wanted) {
            if (!q.isPath) {
                if (SamePath(name, q.text))
                    return true;
                continue;
            }
            if (m.path.empty())
                continue;
            if (SamePath(m.path, q.text) ||
                (q.file.Known() && reading.files().IdAt(m.path) == q.file) ||
                (m.path.find(L'~') != std::wstring::npos && SamePath(longName(m.path), q.text)))
                return true;
        }
        return false;
    };
    Search search;
    search.ok = ForEachProcess(
        search, [&](::DWORD pid, const std::vector<Entry>& modules, const ProcessMemory& process) {
            for (const Entry& m : modules) {
                if (!matches(m))
                    continue;
                Module found = reading.Of(pid, m, process, true);
                if (found.path.empty())
                    found.path = found.name;
                search.found.push_back(std::move(found));
            }
        });
    return search;
}

bool IsStale(const Module& module) {
    return module.state != FileState::Current;
}

Search FindStaleFiles(const IsImage&) {
    Search search;
    Reading reading;
    search.ok = ForEachProcess(
        search, [&](::DWORD pid, const std::vector<Entry>& modules, const ProcessMemory& process) {
            for (const Entry& m : modules) {
                Module module = reading.Of(pid, m, process, false);
                if (IsStale(module))
                    search.found.push_back(std::move(module));
            }
        });
    return search;
}

} // namespace sysinfo
