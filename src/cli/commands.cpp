#include "cli/commands.h"

#include "common/text.h"
#include "common/version_report.h"
#include "platform/version/byte_source.h"
#include "platform/version/file_kind.h"
#include "platform/version/version_details.h"
#include "sysinfo/module_files.h"
#include "sysinfo/toolhelp.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#ifndef _WIN32
#include <unistd.h>
#endif

#ifdef _WIN32
#include "common/wide_text.h"
#endif

namespace cli {
namespace {

using sysinfo::DWORD;
using sysinfo::LONG;

constexpr const char* kProgram = "drovik-dllinfo";

// What is named comes from outside (a file's or a process's name, a version
// string) and may hold anything: it reaches the terminal escaped, on one line.
void Message(Streams io, const std::string& about, const std::string& reason) {
    io.err += std::string(kProgram) + ": " + EscapeText(about) + ": " + EscapeText(reason) + "\n";
}

// Which processes these are, and how to see them, where it can be said.
std::string UnreadableHint() {
#ifdef _WIN32
    return " (other users' or protected processes; run as administrator to see them)";
#else
    return ::geteuid() == 0 ? "" : " (other users' processes; run as root to see them)";
#endif
}

void ReportUnreadable(Streams io, std::size_t count) {
    if (count == 0)
        return;
    io.err += std::string(kProgram) + ": " + std::to_string(count) +
              (count == 1 ? " process" : " processes") + " left out: permission denied" +
              UnreadableHint() + "\n";
}

int Worst(int a, int b) {
    if (a == kFailed || b == kFailed)
        return kFailed;
    return a == kFound || b == kFound ? kFound : kNothing;
}

using ProcessRow = sysinfo::ProcessInfo;

// Names on Windows, and Windows names under Wine, are the same whatever their case.
bool SameProcessName(std::string_view name, std::string_view wanted) {
#ifdef _WIN32
    return name.size() == wanted.size() && common::CompareText(name, wanted) == 0;
#else
    return name == wanted;
#endif
}

// A name asked for matches the process's name, also without the kernel's mark
// of a program whose file was replaced (after an update that is exactly the
// process one looks for), or its program file's name (a program started
// through a link, awk for mawk, is named after the link).
bool NamesProcess(const ProcessRow& p, const std::string& wanted) {
    constexpr std::string_view kDeleted = " (deleted)";
    std::string_view name = p.name;
    if (SameProcessName(name, wanted))
        return true;
    if (name.ends_with(kDeleted) &&
        SameProcessName(name.substr(0, name.size() - kDeleted.size()), wanted))
        return true;
    return !p.programFile.empty() && SameProcessName(common::SplitPath(p.programFile).name, wanted);
}

// Digits alone are a process ID, however many: one too large for any process
// is still an ID that no process has, not a name. pid is set when it fits.
bool IsPid(const std::string& text, std::optional<DWORD>& pid) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
    pid.reset();
    if (text.size() - first <= 10)
        if (const unsigned long long value = std::stoull("0" + text.substr(first));
            value <= 0xffffffffull)
            pid = static_cast<DWORD>(value);
    return true;
}

// What the console program says of a loaded file: its kind and fixed file
// version, read from the file that is loaded, never from one that has since
// taken its path; each distinct file is read once however many processes
// load it, by its device and inode.
class FileFacts {
public:
    struct Facts {
        std::string kind;
        std::string version;
    };

    // Reads what can be read of the file, unless already done; a copy one
    // process would not show may be read from the next.
    const Facts& Of(const sysinfo::LoadedFile& file) {
        Entry& e = files_[KeyOf(file)];
        if (e.read || e.lastPid == file.pid)
            return e.facts;
        if (e.lastPid == kNoPid)
            order_.push_back(&e);
        e.lastPid = file.pid;
        e.path = file.path;
        e.state = file.state;
        e.read = Read(file, e.facts, e.reason);
        return e.facts;
    }
    // The same for a row that shows the file: one that is not read is told of.
    const Facts& Shown(const sysinfo::LoadedFile& file) {
        const Facts& facts = Of(file);
        files_[KeyOf(file)].shown = true;
        return facts;
    }
    // A PE image, of any kind: asked while the modules are read, so that the
    // Kind column needs no second read of the same file.
    bool IsImage(const sysinfo::LoadedFile& file) {
        const std::string& kind = Of(file).kind;
        return !kind.empty() && kind != "elf";
    }
    // One line for each file shown of which no copy could be read.
    void ReportUnread(Streams io) const {
        for (const Entry* e : order_) {
            if (e->read || !e->shown)
                continue;
            std::string why = "the loaded file cannot be read";
            if (e->state != sysinfo::FileState::Current)
                why += std::string(" (it was ") + sysinfo::FileStateName(e->state) + ")";
            Message(io, e->path, why + ": " + e->reason + RootHint(e->reason));
        }
    }

private:
    static constexpr DWORD kNoPid = 0xffffffffu;
    struct Entry {
        Facts facts;
        bool read = false;
        bool shown = false;
        DWORD lastPid = kNoPid;
        std::string path;
        sysinfo::FileState state = sysinfo::FileState::Current;
        std::string reason;
    };

    static std::string RootHint(const std::string& reason) {
#ifdef _WIN32
        (void)reason;
        return "";
#else
        return reason == "permission denied" && ::geteuid() != 0 ? " (run as root to read it)" : "";
#endif
    }

#ifdef _WIN32
    // A current module's file is the image loaded; a stale one's image is its
    // process's own (another process may run another build of that path).
    static std::string KeyOf(const sysinfo::LoadedFile& file) {
        if (file.state == sysinfo::FileState::Current)
            return file.path;
        return file.path + '\0' + std::to_string(file.pid);
    }
    // The version of a stale module comes from the image in its process, which
    // the services read; never from the file that has taken its path.
    static bool Read(const sysinfo::LoadedFile& file, Facts& facts, std::string& reason) {
        facts.kind = platform::FileKindName(platform::ReadFileKind(file.path));
        if (file.loadedVersion) {
            facts.version = file.loadedVersion->version;
            reason = file.loadedVersion->error;
            return reason.empty();
        }
        if (!file.path.empty())
            facts.version = VersionOf(platform::ReadVersionDetails(file.path));
        return true;
    }
#else
    static std::string KeyOf(const sysinfo::LoadedFile& file) {
        return std::to_string(file.mapping.dev) + ":" + std::to_string(file.mapping.inode);
    }
    // The loaded bytes as the PE reader reads a file.
    class LoadedSource final : public platform::verinfo::ByteSource {
    public:
        explicit LoadedSource(const sysinfo::LoadedBytes& bytes) : bytes_(bytes) {}
        std::uint64_t size() const override { return bytes_.Size(); }
        bool read(std::uint64_t offset, std::span<std::byte> out) override {
            return bytes_.Read(offset, out);
        }
        bool imageLayout() const override {
            return bytes_.GetLayout() == sysinfo::LoadedBytes::Layout::Image;
        }

    private:
        const sysinfo::LoadedBytes& bytes_;
    };
    static bool Read(const sysinfo::LoadedFile& file, Facts& facts, std::string& reason) {
        const std::optional<sysinfo::LoadedBytes> bytes = sysinfo::OpenLoadedFile(file, reason);
        if (!bytes)
            return false;
        LoadedSource source(*bytes);
        const platform::FileKind kind = platform::ReadFileKind(source);
        facts.kind = platform::FileKindName(kind);
        // Only a PE image has a version resource.
        if (kind != platform::FileKind::Unknown && kind != platform::FileKind::Elf)
            facts.version = VersionOf(platform::ReadVersionDetails(source));
        return true;
    }
#endif

    static std::string VersionOf(const std::optional<platform::VersionDetails>& details) {
        if (!details || !details->fixed)
            return "";
        return platform::FormatVersion(details->fixed->dwFileVersionMS,
                                       details->fixed->dwFileVersionLS);
    }

    std::map<std::string, Entry> files_; // nodes stay where they are
    std::vector<const Entry*> order_;    // in the order first met
};

Cell TextCell(const std::string& text) {
    return text.empty() ? Cell{} : Cell{text};
}

sysinfo::LoadedFile LoadedOf(const sysinfo::ModuleFile& m) {
    return sysinfo::LoadedFile{m.pid, m.path, m.state, m.mapping, m.loadedVersion};
}

Cell CountCell(const std::optional<DWORD>& count) {
    return count ? Cell{std::int64_t{*count}} : Cell{};
}

// The process names of the PIDs a search found, read together.
class ProcessNames {
public:
    explicit ProcessNames(const sysinfo::Search& search) {
        std::vector<DWORD> pids;
        for (const sysinfo::LoadedFile& f : search.found)
            if (pids.empty() || pids.back() != f.pid)
                pids.push_back(f.pid);
        names_ = sysinfo::ReadProcessNames(pids);
    }
    Cell Of(DWORD pid) const {
        const auto it = names_.find(pid);
        return it == names_.end() ? Cell{} : TextCell(it->second.name);
    }

private:
    std::map<DWORD, sysinfo::ProcessName> names_;
};

} // namespace

int Processes(Format format, Streams io) {
    const auto rows = sysinfo::ReadProcessTable();
    if (!rows) {
        Message(io, "processes", "the process table cannot be read");
        return kFailed;
    }
    Table table{{{"PID", "pid"},
                 {"PPID", "ppid"},
                 {"THREADS", "threads"},
                 {"PRIORITY", "priority"},
                 {"NAME", "name"},
                 {"PATH", "path"}},
                {}};
    for (const ProcessRow& p : *rows)
        table.rows.push_back({std::int64_t{p.pid}, std::int64_t{p.ppid}, std::int64_t{p.threads},
                              std::int64_t{p.priority}, TextCell(p.name), TextCell(p.programFile)});
    io.out += Render(table, format);
    return table.rows.empty() ? kNothing : kFound;
}

int Modules(const std::vector<std::string>& targets, Format format, Streams io) {
    const auto processes = sysinfo::ReadProcessTable();
    if (!processes) {
        Message(io, "modules", "the process table cannot be read");
        return kFailed;
    }
    int status = kNothing;
    // Each process once, in the order asked for.
    std::vector<const ProcessRow*> chosen;
    const auto choose = [&](const ProcessRow& p) {
        if (std::find(chosen.begin(), chosen.end(), &p) == chosen.end())
            chosen.push_back(&p);
    };
    std::vector<DWORD> named; // PIDs asked for by number: a failure to read one is an error
    for (const std::string& target : targets) {
        std::optional<DWORD> pid;
        if (IsPid(target, pid)) {
            const auto it = std::find_if(processes->begin(), processes->end(), [pid](const ProcessRow& p) {
                return pid && p.pid == *pid;
            });
            if (it == processes->end()) {
                Message(io, target, "no such process");
                status = kFailed;
                continue;
            }
            named.push_back(*pid);
            choose(*it);
            continue;
        }
        bool any = false;
        for (const ProcessRow& p : *processes)
            if (NamesProcess(p, target)) {
                choose(p);
                any = true;
            }
        if (!any) {
            Message(io, target, "no process of that name");
            status = kFailed;
        }
    }

    Table table{{{"PID", "pid"},
                 {"PROCESS", "process"},
                 {"NAME", "name"},
                 {"PATH", "path"},
                 {"SIZE", "size"},
                 {"MAPPINGS", "mappings"},
                 {"USERS", "users"},
                 {"KIND", "kind"},
                 {"VERSION", "version"},
                 {"STALE", "stale"}},
                {}};
    FileFacts facts;
    const auto isImage = [&facts](const sysinfo::LoadedFile& f) { return facts.IsImage(f); };
    std::size_t unreadable = 0;
    const sysinfo::ModuleUsageScope usage; // one count of users for every process
    std::vector<sysinfo::ModuleFile> modules;
    // Every file is read before a row is made, so that a file one process
    // would not show is still told of by what another one shows of it.
    std::vector<std::pair<const ProcessRow*, sysinfo::ModuleFile>> found;
    for (const ProcessRow* p : chosen) {
        const sysinfo::Access access = sysinfo::ReadModuleFiles(p->pid, modules, isImage);
        const bool askedByNumber = std::find(named.begin(), named.end(), p->pid) != named.end();
        if (access == sysinfo::Access::Denied) {
            if (askedByNumber) {
                Message(io, std::to_string(p->pid), "permission denied");
                status = kFailed;
            } else {
                ++unreadable;
            }
            continue;
        }
        if (access == sysinfo::Access::Gone && askedByNumber) {
            Message(io, std::to_string(p->pid), "the process ended");
            status = kFailed;
            continue;
        }
        for (sysinfo::ModuleFile& m : modules) {
            facts.Of(LoadedOf(m));
            found.emplace_back(p, std::move(m));
        }
    }
    for (const auto& [p, m] : found) {
        const FileFacts::Facts& f = facts.Shown(LoadedOf(m));
        table.rows.push_back({std::int64_t{p->pid}, TextCell(p->name), TextCell(m.name),
                              TextCell(m.path), std::int64_t(m.size), CountCell(m.mappings),
                              CountCell(m.users), TextCell(f.kind), TextCell(f.version),
                              TextCell(sysinfo::FileStateName(m.state))});
    }
    io.out += Render(table, format);
    facts.ReportUnread(io);
    ReportUnreadable(io, unreadable);
    return Worst(status, table.rows.empty() ? kNothing : kFound);
}

int WhoUses(const std::vector<std::string>& files, Format format, Streams io) {
    int status = kNothing;
    std::vector<sysinfo::FileQuery> queries;
    for (const std::string& file : files) {
        std::string error;
        if (auto query = sysinfo::MakeFileQuery(file, error))
            queries.push_back(std::move(*query));
        else {
            Message(io, file, error);
            status = kFailed;
        }
    }
    Table table{{{"PID", "pid"}, {"PROCESS", "process"}, {"PATH", "path"}, {"VERSION", "version"}},
                {}};
    if (!queries.empty()) {
        FileFacts facts;
        const sysinfo::Search search = sysinfo::FindLoadedFiles(
            queries, [&facts](const sysinfo::LoadedFile& f) { return facts.IsImage(f); });
        if (!search.ok) {
            Message(io, "who-uses", "the process table cannot be read");
            return kFailed;
        }
        const ProcessNames names(search);
        for (const sysinfo::LoadedFile& f : search.found)
            facts.Of(f);
        for (const sysinfo::LoadedFile& f : search.found)
            table.rows.push_back({std::int64_t{f.pid}, names.Of(f.pid), TextCell(f.path),
                                  TextCell(facts.Shown(f).version)});
        facts.ReportUnread(io);
        // A file that is only read is no module: one line says why it is not listed.
        for (std::size_t i = 0; i < search.dataOnly.size() && i < queries.size(); ++i)
            if (const std::size_t n = search.dataOnly[i]; n > 0)
                Message(io, queries[i].argument,
                        "mapped only as data by " + std::to_string(n) +
                            (n == 1 ? " process" : " processes") + " (not a module)");
        ReportUnreadable(io, search.unreadable);
    }
    io.out += Render(table, format);
    return Worst(status, table.rows.empty() ? kNothing : kFound);
}

int Stale(Format format, Streams io) {
    FileFacts facts;
    const sysinfo::Search search = sysinfo::FindStaleFiles(
        [&facts](const sysinfo::LoadedFile& f) { return facts.IsImage(f); });
    if (!search.ok) {
        Message(io, "stale", "the process table cannot be read");
        return kFailed;
    }
    Table table{{{"PID", "pid"}, {"PROCESS", "process"}, {"PATH", "path"}, {"STATE", "state"}},
                {}};
    const ProcessNames names(search);
    for (const sysinfo::LoadedFile& f : search.found)
        table.rows.push_back({std::int64_t{f.pid}, names.Of(f.pid), TextCell(f.path),
                              TextCell(sysinfo::FileStateName(f.state))});
    io.out += Render(table, format);
    ReportUnreadable(io, search.unreadable);
    return table.rows.empty() ? kNothing : kFound;
}

namespace {

// Whether a file can be read at all, and why not: "no version resource" is
// an answer, a missing file is an error. The reader's own opening refuses
// what is no regular file (a FIFO would block) the same way on every system.
bool CheckReadable(const std::string& file, Streams io) {
    using platform::verinfo::FileFailure;
    if (platform::verinfo::FileSource::open(file.c_str()))
        return true;
    const FileFailure failure = platform::verinfo::lastFileFailure();
    // Windows refuses to open a folder as a file with "no permission".
    std::error_code ignored;
    const bool folder = std::filesystem::is_directory(
        std::filesystem::path(std::u8string(file.begin(), file.end())), ignored);
    std::string reason;
    if (failure.kind == FileFailure::Kind::NotRegular || folder)
        reason = "not a regular file";
    else if (failure.error == ENOENT)
        reason = "no such file";
    else if (failure.error == EACCES || failure.error == EPERM)
        reason = "no permission";
    else
        reason = std::strerror(failure.error);
    Message(io, file, "cannot be opened: " + reason);
    return false;
}

// Why a file that could be opened gave no version data, when it was a read
// that failed rather than the file's contents.
std::optional<std::string> ReadFailure() {
    using platform::verinfo::FileFailure;
    const FileFailure failure = platform::verinfo::lastFileFailure();
    if (failure.kind != FileFailure::Kind::Read)
        return std::nullopt;
    return std::string("read error: ") +
           (failure.error != 0 ? std::strerror(failure.error) : "the file became shorter while it was read");
}

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xffffu);
    return text;
}

nlohmann::ordered_json FixedJson(const platform::VS_FIXEDFILEINFO& f) {
    using namespace platform;
    nlohmann::ordered_json flags = nlohmann::ordered_json::array();
    const DWORD set = f.dwFileFlags & f.dwFileFlagsMask;
    const std::pair<DWORD, const char*> names[] = {
        {VS_FF_DEBUG, "debug"},           {VS_FF_PRERELEASE, "prerelease"},
        {VS_FF_PATCHED, "patched"},       {VS_FF_PRIVATEBUILD, "private_build"},
        {VS_FF_INFOINFERRED, "info_inferred"}, {VS_FF_SPECIALBUILD, "special_build"}};
    for (const auto& [flag, name] : names)
        if (set & flag)
            flags.push_back(name);
    return {{"file_version", FormatVersion(f.dwFileVersionMS, f.dwFileVersionLS)},
            {"product_version", FormatVersion(f.dwProductVersionMS, f.dwProductVersionLS)},
            {"file_flags_mask", f.dwFileFlagsMask},
            {"file_flags", f.dwFileFlags},
            {"flags", flags},
            {"file_os", f.dwFileOS},
            {"file_type", f.dwFileType},
            {"file_subtype", f.dwFileSubtype},
            {"file_date", (std::uint64_t{f.dwFileDateMS} << 32) | f.dwFileDateLS}};
}

} // namespace

int Version(const std::vector<std::string>& files, Format format, Streams io) {
    int status = kNothing;
    bool anyFound = false;
    nlohmann::ordered_json documents = nlohmann::ordered_json::array();
    Table csv{{{"path", "path"},
               {"language", "language"},
               {"code_page", "code_page"},
               {"name", "name"},
               {"value", "value"}},
              {}};
    for (const std::string& file : files) {
        if (!CheckReadable(file, io)) {
            status = kFailed;
            continue;
        }
        const auto details = platform::ReadVersionDetails(file);
        if (details) {
            anyFound = true;
        } else if (const auto failure = ReadFailure()) {
            Message(io, file, *failure);
            status = kFailed;
            continue;
        } else {
            Message(io, file, "no version resource");
        }
        if (format == Format::Text) {
            // A value may hold line breaks (some copyrights end their lines
            // with CR LF) or a terminal's commands: each line stays one line.
            if (files.size() > 1)
                io.out += "==> " + EscapeText(file) + " <==\n";
            for (const std::string& line : common::VersionReport(file))
                io.out += EscapeText(line) + "\n";
            if (files.size() > 1)
                io.out += "\n";
            continue;
        }
        if (format == Format::Csv) {
            if (!details)
                continue;
            for (const auto& t : details->translations)
                for (const auto& [name, value] : t.strings)
                    csv.rows.push_back({file, Hex4(t.language), std::int64_t{t.codePage}, name, value});
            continue;
        }
        nlohmann::ordered_json document = {{"path", file}};
        document["fixed_file_info"] = details && details->fixed ? FixedJson(*details->fixed)
                                                               : nlohmann::ordered_json();
        nlohmann::ordered_json translations = nlohmann::ordered_json::array();
        if (details)
            for (const auto& t : details->translations) {
                nlohmann::ordered_json strings = nlohmann::ordered_json::object();
                for (const auto& [name, value] : t.strings)
                    strings[name] = value;
                translations.push_back({{"language", t.language},
                                        {"language_hex", Hex4(t.language)},
                                        {"code_page", t.codePage},
                                        {"listed", t.listed},
                                        {"strings", strings}});
            }
        document["translations"] = translations;
        documents.push_back(std::move(document));
    }
    if (format == Format::Json)
        io.out += documents.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    else if (format == Format::Csv)
        io.out += Render(csv, format);
    return Worst(status, anyFound ? kFound : kNothing);
}

} // namespace cli
