// The console program's questions on Windows, answered from the system's own
// ToolHelp snapshots. The wide records are read directly, not through our
// narrow ones: those leave out a path that does not fit MAX_PATH bytes of
// UTF-8, where the console program wants every path whole.
//
// Whether a module's file is still the one loaded is told by the image's
// headers: the link time stamp and the image size in the process's memory
// against the same fields in the file at the module's path. An update that
// replaces a DLL writes another build, which differs in at least one of them.
// The version of such a module is read from the image in the process: the
// file's would describe other code.
//
// The module snapshot's usage counts are no counts: the system documents them
// as not meaningful, usually 0xFFFF, which is what every record has. The
// processes that load a file are counted here from the modules of every
// process instead, and a module's mappings are not known.

#include "sysinfo/module_files.h"

#include "common/text.h"
#include "common/wide_text.h"
#include "platform/version/byte_source.h"
#include "platform/version/image_version.h"
#include "platform/version/version_details.h"

// After our headers on purpose: <windows.h> defines MAX_PATH,
// INVALID_HANDLE_VALUE and the TH32CS_ constants as macros.
#undef UNICODE
#undef _UNICODE
#include "common/windows_api.h"
#include "sysinfo/windows/exclusive_lock.h"
#include "sysinfo/windows/unique_handle.h"
// <tlhelp32.h> needs the types of <windows.h>.
#include <tlhelp32.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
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

// What the system says of an error, in English as the rest of our messages
// (a message in two languages reads as neither); our own words for the
// common ones where the system has no English texts.
std::string ErrorText(::DWORD code) {
    wchar_t* text = nullptr;
    const ::DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (n > 0 && text != nullptr)
        out = common::Utf8FromWide(std::wstring_view(text, n));
    if (text != nullptr)
        ::LocalFree(text);
    // The message is a sentence with its own line end; ours go after a colon.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' ||
                            out.back() == '.'))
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

// Snapshots of the modules of a process. The system asks to be tried again
// while the process's module list changes under it (ERROR_BAD_LENGTH); a few
// tries are enough, and a bound keeps a busy process from holding us.
::HANDLE ModuleSnapshot(::DWORD pid, Access& access) {
    // A 64-bit program sees a 32-bit process's own DLLs only when it asks for
    // them too.
#ifdef _WIN64
    constexpr ::DWORD kFlags = TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32;
#else
    constexpr ::DWORD kFlags = TH32CS_SNAPMODULE;
#endif
    // Process 0 stands for the caller in a snapshot; the idle process that has
    // that ID has no modules anyone may read.
    if (pid == 0) {
        access = Access::Denied;
        return nullptr;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ::HANDLE snapshot = ::CreateToolhelp32Snapshot(kFlags, pid);
        if (snapshot != INVALID_HANDLE_VALUE) {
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
        return nullptr;
    }
    access = Access::Denied;
    return nullptr;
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

std::optional<ImageStamp> LoadedStamp(::HANDLE process, const ::BYTE* base, ::DWORD imageSize) {
    if (process == nullptr || base == nullptr)
        return std::nullopt;
    return StampOf([&](std::uint32_t offset, void* out, std::size_t size) {
        if (offset > imageSize || size > imageSize - offset)
            return false;
        SIZE_T done = 0;
        return ::ReadProcessMemory(process, base + offset, out, size, &done) != 0 && done == size;
    });
}

// What is at a module's path now: no file (Deleted), or the stamp of the file
// there; nothing when there is a file we cannot read, which is taken as the
// one loaded.
struct FileNow {
    bool missing = false;
    std::optional<ImageStamp> stamp;
};

FileNow FileAt(const std::wstring& path) {
    FileNow now;
    // Every sharing mode: the loader holds the file open, and an updater may too.
    const UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const ::DWORD error = ::GetLastError();
        now.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return now;
    }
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

// The files' answers within one search, each file read once: the same DLLs
// are loaded by most processes.
class FileStates {
public:
    FileState Of(const std::wstring& path, const std::optional<ImageStamp>& loaded) {
        if (path.empty())
            return FileState::Current;
        auto it = files_.find(path);
        if (it == files_.end())
            it = files_.emplace(path, FileAt(path)).first;
        if (it->second.missing)
            return FileState::Deleted;
        if (!loaded || !it->second.stamp)
            return FileState::Current;
        return *it->second.stamp == *loaded ? FileState::Current : FileState::Replaced;
    }

private:
    std::map<std::wstring, FileNow> files_;
};

// One module as the console program sees it, with its path whole.
struct Module {
    ::MODULEENTRY32W entry;
    std::wstring path;
};

// The snapshot's path holds at most MAX_PATH - 1 characters; one that fills
// it may have been cut, and the process is asked for the whole one (through
// a call of Windows 7, looked up by name; on Vista such a path stays unknown).
std::wstring WholePath(const ::MODULEENTRY32W& entry, ::HANDLE process) {
    const std::wstring_view shown = Field(entry.szExePath);
    if (shown.size() < MAX_PATH - 1)
        return std::wstring(shown);
    using ModuleFileNameFn = ::DWORD(WINAPI*)(::HANDLE, ::HMODULE, wchar_t*, ::DWORD);
    static const auto query = common::ProcAddress<ModuleFileNameFn>(
        ::GetModuleHandleW(L"kernel32.dll"), "K32GetModuleFileNameExW");
    if (query == nullptr || process == nullptr)
        return {};
    std::wstring path(32768, L'\0');
    const ::DWORD n = query(process, entry.hModule, path.data(), static_cast<::DWORD>(path.size()));
    if (n == 0 || n >= path.size())
        return {};
    path.resize(n);
    return path;
}

// A process opened for reading its memory, or why it could not be.
struct OpenedProcess {
    UniqueHandle handle;
    ::DWORD error = 0;
};

// The modules of one process, the executable first; `process` is left open
// for the headers when the process lets us read them.
Access ReadModules(::DWORD pid, std::vector<Module>& out, OpenedProcess& process) {
    out.clear();
    Access access = Access::Ok;
    const UniqueHandle snapshot(ModuleSnapshot(pid, access));
    if (!snapshot)
        return access;
    process.handle.Reset(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    process.error = process.handle ? 0 : ::GetLastError();
    ::MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Module32FirstW(snapshot.Get(), &entry); more;
         more = ::Module32NextW(snapshot.Get(), &entry))
        out.push_back(Module{entry, WholePath(entry, process.handle.Get())});
    return Access::Ok;
}

std::optional<ImageStamp> LoadedStampOf(const Module& m, const OpenedProcess& process) {
    return LoadedStamp(process.handle.Get(), m.entry.modBaseAddr, m.entry.modBaseSize);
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
LoadedVersion LoadedVersionOf(const Module& m, const OpenedProcess& process) {
    LoadedVersion out;
    if (!process.handle) {
        out.error = "the process cannot be read: " + ErrorText(process.error);
        return out;
    }
    ProcessImage image(process.handle.Get(), m.entry.modBaseAddr, m.entry.modBaseSize);
    const auto fixed =
        platform::verinfo::loadedImageFixedInfo(image, ::GetUserDefaultUILanguage());
    if (fixed)
        out.version = platform::FormatVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    else if (image.error() != 0)
        out.error = "the loaded image cannot be read: " + ErrorText(image.error());
    return out;
}

// Where the file at a module's path is not the one loaded, the loaded one's
// version.
std::optional<LoadedVersion> VersionIfStale(FileState state, const Module& m,
                                            const OpenedProcess& process) {
    if (state == FileState::Current)
        return std::nullopt;
    return LoadedVersionOf(m, process);
}

// Every process of the process list in turn, with its modules; the ones that
// exist but cannot be read are counted, the ones that ended meanwhile left out.
template <class PerProcess> bool ForEachProcess(Search& search, PerProcess perProcess) {
    const UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return false;
    std::vector<::DWORD> pids;
    ::PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more;
         more = ::Process32NextW(snapshot.Get(), &entry))
        pids.push_back(entry.th32ProcessID);
    std::vector<Module> modules;
    for (const ::DWORD pid : pids) {
        OpenedProcess process;
        const Access access = ReadModules(pid, modules, process);
        if (access == Access::Denied)
            ++search.unreadable;
        if (access == Access::Ok)
            perProcess(pid, modules, process);
    }
    std::stable_sort(search.found.begin(), search.found.end(),
                     [](const LoadedFile& a, const LoadedFile& b) { return a.pid < b.pid; });
    return true;
}

// The path as the system compares paths: in upper case.
std::wstring UpperPath(const std::wstring& path) {
    if (path.empty())
        return path;
    std::wstring upper(path.size(), L'\0');
    const int n = ::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, path.data(),
                                 static_cast<int>(path.size()), upper.data(),
                                 static_cast<int>(upper.size()));
    return n == static_cast<int>(path.size()) ? upper : path;
}

// Which file a module is, for counting the processes that load it: the
// volume's serial number and the file's index where the file at its path can
// be opened, else the path as the system compares it; "" without a path. The
// image of a module whose file was replaced is no longer the file at the
// path: it is told by the path and the build it was.
class FileIdentities {
public:
    std::string Of(const Module& m, FileState state, const std::optional<ImageStamp>& loaded) {
        if (m.path.empty())
            return {};
        if (state == FileState::Replaced && loaded)
            return "~" + std::to_string(loaded->timeDateStamp) + ":" +
                   std::to_string(loaded->sizeOfImage) + ":" +
                   common::Utf8FromWide(UpperPath(m.path));
        auto it = ids_.find(m.path);
        if (it == ids_.end())
            it = ids_.emplace(m.path, IdentityAt(m.path)).first;
        return it->second;
    }

private:
    static std::string IdentityAt(const std::wstring& path) {
        const UniqueHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
        ::BY_HANDLE_FILE_INFORMATION info{};
        if (file && ::GetFileInformationByHandle(file.Get(), &info))
            return "#" + std::to_string(info.dwVolumeSerialNumber) + ":" +
                   std::to_string(std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow);
        return "\\" + common::Utf8FromWide(UpperPath(path));
    }

    std::map<std::wstring, std::string> ids_;
};

// How many processes load each file, from the modules of every process the
// program may read.
class UserCounts {
public:
    UserCounts() {
        Search ignored;
        FileStates states;
        ForEachProcess(ignored, [&](::DWORD pid, const std::vector<Module>& modules,
                                    const OpenedProcess& process) {
            counted_.insert(pid);
            std::set<std::string> seen;
            for (const Module& m : modules) {
                const auto loaded = LoadedStampOf(m, process);
                const std::string id = ids_.Of(m, states.Of(m.path, loaded), loaded);
                if (!id.empty() && seen.insert(id).second)
                    ++users_[id];
            }
        });
    }

    // None for a module without a path. A process that started after the
    // count loads its own modules too.
    std::optional<DWORD> Of(::DWORD pid, const Module& m, FileState state,
                            const std::optional<ImageStamp>& loaded) {
        const std::string id = ids_.Of(m, state, loaded);
        if (id.empty())
            return std::nullopt;
        const auto it = users_.find(id);
        const DWORD others = it == users_.end() ? 0 : it->second;
        return counted_.count(pid) != 0 ? std::max<DWORD>(others, 1) : others + 1;
    }

private:
    FileIdentities ids_;
    std::map<std::string, DWORD> users_;
    std::set<::DWORD> counted_;
};

// While a ModuleUsageScope is open, the module lists of the console program
// share one count of users, made by the first of them; without one each
// makes its own.
class SharedUserCounts {
public:
    void Open() {
        ExclusiveLock guard(lock_);
        ++open_;
    }
    void Close() {
        ExclusiveLock guard(lock_);
        if (--open_ == 0)
            counts_.reset();
    }
    std::shared_ptr<UserCounts> Get() {
        ExclusiveLock guard(lock_);
        if (open_ == 0)
            return std::make_shared<UserCounts>();
        if (!counts_)
            counts_ = std::make_shared<UserCounts>();
        return counts_;
    }

private:
    ::SRWLOCK lock_ = SRWLOCK_INIT;
    int open_ = 0;
    std::shared_ptr<UserCounts> counts_;
};

SharedUserCounts& Users() {
    static SharedUserCounts users;
    return users;
}

// A query made ready for comparing: the path in wide characters.
struct WideQuery {
    bool isPath = false;
    std::wstring text; // the full path, or the bare name
};

} // namespace

ModuleUsageScope::ModuleUsageScope() {
    Users().Open();
}

ModuleUsageScope::~ModuleUsageScope() {
    Users().Close();
}

Access ReadModuleFiles(DWORD pid, std::vector<ModuleFile>& out, const IsImage&) {
    out.clear();
    std::vector<Module> modules;
    OpenedProcess process;
    const Access access = ReadModules(pid, modules, process);
    if (modules.empty())
        return access;
    const std::shared_ptr<UserCounts> users = Users().Get();
    FileStates states;
    for (const Module& m : modules) {
        ModuleFile f;
        f.pid = pid;
        f.name = common::Utf8FromWide(Field(m.entry.szModule));
        f.path = common::Utf8FromWide(m.path);
        f.size = m.entry.modBaseSize;
        const auto loaded = LoadedStampOf(m, process);
        f.state = states.Of(m.path, loaded);
        f.users = users->Of(pid, m, f.state, loaded);
        f.loadedVersion = VersionIfStale(f.state, m, process);
        out.push_back(std::move(f));
    }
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
    return q;
}

Search FindLoadedFiles(const std::vector<FileQuery>& queries, const IsImage&) {
    Search search;
    std::vector<WideQuery> wanted;
    for (const FileQuery& q : queries)
        wanted.push_back({q.isPath, common::WideFromUtf8(q.isPath ? q.fullPath : q.argument)});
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
    const auto matches = [&](const Module& m) {
        const std::wstring_view name =
            m.path.empty() ? Field(m.entry.szModule) : FileNameOf(m.path);
        for (const WideQuery& q : wanted) {
            if (!q.isPath) {
                if (SamePath(name, q.text))
                    return true;
                continue;
            }
            if (m.path.empty())
                continue;
            if (SamePath(m.path, q.text) ||
                (m.path.find(L'~') != std::wstring::npos && SamePath(longName(m.path), q.text)))
                return true;
        }
        return false;
    };
    FileStates states;
    search.ok = ForEachProcess(search, [&](::DWORD pid, const std::vector<Module>& modules,
                                           const OpenedProcess& process) {
        for (const Module& m : modules) {
            if (!matches(m))
                continue;
            LoadedFile f;
            f.pid = pid;
            f.path = common::Utf8FromWide(m.path.empty() ? Field(m.entry.szModule)
                                                        : std::wstring_view(m.path));
            f.state = states.Of(m.path, LoadedStampOf(m, process));
            f.loadedVersion = VersionIfStale(f.state, m, process);
            search.found.push_back(std::move(f));
        }
    });
    return search;
}

Search FindStaleFiles(const IsImage&) {
    Search search;
    FileStates states;
    search.ok = ForEachProcess(search, [&](::DWORD pid, const std::vector<Module>& modules,
                                           const OpenedProcess& process) {
        for (const Module& m : modules) {
            const FileState state = states.Of(m.path, LoadedStampOf(m, process));
            if (state == FileState::Current)
                continue;
            search.found.push_back({pid, common::Utf8FromWide(m.path), state, {}, std::nullopt});
        }
    });
    return search;
}

std::map<DWORD, ProcessName> ReadProcessNames(const std::vector<DWORD>& pids) {
    // One process snapshot, through the same records the process list reads,
    // so that a name here is the name there.
    std::map<DWORD, ProcessName> names;
    // INVALID_HANDLE_VALUE and TH32CS_SNAPPROCESS are <windows.h>'s macros
    // here, with the same values as ours.
    const HANDLE snapshot = sysinfo::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return names;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = sysinfo::Process32First(snapshot, &entry); more;
         more = sysinfo::Process32Next(snapshot, &entry))
        if (std::find(pids.begin(), pids.end(), entry.th32ProcessID) != pids.end())
            names.emplace(entry.th32ProcessID, ProcessNameOf(entry));
    sysinfo::CloseHandle(snapshot);
    return names;
}

} // namespace sysinfo
