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
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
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

void Message(Streams io, const std::string& about, const std::string& reason) {
    io.err += std::string(kProgram) + ": " + about + ": " + reason + "\n";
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

struct ProcessRow {
    DWORD pid;
    DWORD ppid;
    DWORD threads;
    LONG priority;
    sysinfo::ProcessName name;
};

std::optional<std::vector<ProcessRow>> SnapshotProcesses() {
    using namespace sysinfo;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<ProcessRow> rows;
    PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    for (BOOL more = Process32First(snapshot, &pe); more; more = Process32Next(snapshot, &pe))
        rows.push_back(ProcessRow{pe.th32ProcessID, pe.th32ParentProcessID, pe.cntThreads,
                                  pe.pcPriClassBase, ProcessNameOf(pe)});
    CloseHandle(snapshot);
    return rows;
}

// Names on Windows, and Windows names under Wine, are the same whatever their case.
bool SameProcessName(const std::string& name, const std::string& wanted) {
#ifdef _WIN32
    return name.size() == wanted.size() && common::CompareText(name, wanted) == 0;
#else
    return name == wanted;
#endif
}

bool ParsePid(const std::string& text, DWORD& pid) {
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned long long value = std::stoull(text);
    if (value > 0xffffffffull)
        return false;
    pid = static_cast<DWORD>(value);
    return true;
}

// What the console program says of a file: its kind and fixed file version,
// each read once however many processes load it.
class FileFacts {
public:
    const std::string& Kind(const std::string& path) {
        auto it = kinds_.find(path);
        if (it == kinds_.end())
            it = kinds_.emplace(path, platform::FileKindName(platform::ReadFileKind(path))).first;
        return it->second;
    }
    // A PE image, of any kind: asked while the modules are read, so that the
    // Kind column needs no second read of the same file.
    bool IsImage(const std::string& path) {
        const std::string& kind = Kind(path);
        return !kind.empty() && kind != "elf";
    }
    const std::string& Version(const std::string& path) {
        auto it = versions_.find(path);
        if (it == versions_.end()) {
            std::string version;
            if (!path.empty())
                if (const auto details = platform::ReadVersionDetails(path); details && details->fixed)
                    version = platform::FormatVersion(details->fixed->dwFileVersionMS,
                                                      details->fixed->dwFileVersionLS);
            it = versions_.emplace(path, std::move(version)).first;
        }
        return it->second;
    }

private:
    std::map<std::string, std::string> kinds_;
    std::map<std::string, std::string> versions_;
};

Cell TextCell(const std::string& text) {
    return text.empty() ? Cell{} : Cell{text};
}

Cell CountCell(const std::optional<DWORD>& count) {
    return count ? Cell{std::int64_t{*count}} : Cell{};
}

// The version of the code a process runs: where the file at the path is no
// longer the image loaded, the image's own, which the services read from the
// process; never the other file's.
Cell VersionCell(FileFacts& facts, DWORD pid, const std::string& path,
                 const std::optional<sysinfo::LoadedVersion>& loaded, Streams io) {
    if (!loaded)
        return TextCell(facts.Version(path));
    if (!loaded->error.empty())
        Message(io, path, "no version of the image process " + std::to_string(pid) +
                              " has loaded: " + loaded->error);
    return TextCell(loaded->version);
}

bool IsImage(const std::string& path) {
    const platform::FileKind kind = platform::ReadFileKind(path);
    return kind != platform::FileKind::Unknown && kind != platform::FileKind::Elf;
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
    const auto rows = SnapshotProcesses();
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
                              std::int64_t{p.priority}, TextCell(p.name.name),
                              TextCell(p.name.path)});
    io.out += Render(table, format);
    return table.rows.empty() ? kNothing : kFound;
}

int Modules(const std::vector<std::string>& targets, Format format, Streams io) {
    const auto processes = SnapshotProcesses();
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
        DWORD pid = 0;
        if (ParsePid(target, pid)) {
            const auto it = std::find_if(processes->begin(), processes->end(),
                                         [pid](const ProcessRow& p) { return p.pid == pid; });
            if (it == processes->end()) {
                Message(io, target, "no such process");
                status = kFailed;
                continue;
            }
            named.push_back(pid);
            choose(*it);
            continue;
        }
        bool any = false;
        for (const ProcessRow& p : *processes)
            if (SameProcessName(p.name.name, target)) {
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
    std::size_t unreadable = 0;
    const sysinfo::ModuleUsageScope usage; // one count of users for every process
    std::vector<sysinfo::ModuleFile> modules;
    for (const ProcessRow* p : chosen) {
        const sysinfo::Access access = sysinfo::ReadModuleFiles(
            p->pid, modules, [&facts](const std::string& path) { return facts.IsImage(path); });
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
        for (const sysinfo::ModuleFile& m : modules)
            table.rows.push_back({std::int64_t{p->pid}, TextCell(p->name.name), TextCell(m.name),
                                  TextCell(m.path), std::int64_t(m.size), CountCell(m.mappings),
                                  CountCell(m.users), TextCell(facts.Kind(m.path)),
                                  VersionCell(facts, p->pid, m.path, m.loadedVersion, io),
                                  TextCell(sysinfo::FileStateName(m.state))});
    }
    io.out += Render(table, format);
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
        const sysinfo::Search search = sysinfo::FindLoadedFiles(queries, IsImage);
        if (!search.ok) {
            Message(io, "who-uses", "the process table cannot be read");
            return kFailed;
        }
        FileFacts facts;
        const ProcessNames names(search);
        for (const sysinfo::LoadedFile& f : search.found)
            table.rows.push_back({std::int64_t{f.pid}, names.Of(f.pid), TextCell(f.path),
                                  VersionCell(facts, f.pid, f.path, f.loadedVersion, io)});
        ReportUnreadable(io, search.unreadable);
    }
    io.out += Render(table, format);
    return Worst(status, table.rows.empty() ? kNothing : kFound);
}

int Stale(Format format, Streams io) {
    const sysinfo::Search search = sysinfo::FindStaleFiles();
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
    if (platform::verinfo::FileSource::open(file.c_str()))
        return true;
    std::error_code error;
    const std::filesystem::path path(std::u8string(file.begin(), file.end()));
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    const char* reason = "no permission";
    if (type == std::filesystem::file_type::not_found)
        reason = "no such file";
    else if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::none &&
             type != std::filesystem::file_type::unknown)
        reason = "not a regular file";
    Message(io, file, std::string("cannot be opened: ") + reason);
    return false;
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
        if (details)
            anyFound = true;
        else
            Message(io, file, "no version resource");
        if (format == Format::Text) {
            if (files.size() > 1)
                io.out += "==> " + file + " <==\n";
            for (const std::string& line : common::VersionReport(file))
                io.out += line + "\n";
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
