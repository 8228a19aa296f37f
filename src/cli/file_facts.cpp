/*
 * Keeps one entry of kind and version for each distinct loaded file and fills it on demand. Of
 * looks the entry up by KeyOf and calls Read until one succeeds, IsImage answers from the result,
 * and Shown also marks the entry as displayed. ReportUnread relies on those marks, so it belongs
 * after the rows are built. KeyOf and Read have one form for Windows and another for other
 * systems.
 */
#include "cli/file_facts.h"

#include "cli/command_support.h"
#include "platform/version/byte_source.h"
#include "platform/version/file_kind.h"
#include "platform/version/version_details.h"

#include <optional>
#include <span>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace cli {
namespace {

using Facts = FileFacts::Facts;

// Compares the whole reason text, so the hint depends on that exact wording, and it is left out
// for a process already running as root.
std::string RootHint(const std::string& reason) {
#ifdef _WIN32
    (void)reason;
    return "";
#else
    return reason == "permission denied" && ::geteuid() != 0 ? " (run as root to read it)" : "";
#endif
}

std::string VersionOf(const std::optional<platform::VersionDetails>& details) {
    if (!details || !details->fixed)
        return "";
    return platform::FormatVersion(details->fixed->dwFileVersionMS,
                                   details->fixed->dwFileVersionLS);
}

#ifdef _WIN32
// A current module's file is the image loaded; a stale one's image is its
// process's own (another process may run another build of that path).
std::string KeyOf(const sysinfo::Module& file) {
    if (file.state == sysinfo::FileState::Current)
        return file.path;
    // A NUL cannot occur in a Windows path, so path and PID cannot run together: "a1" with PID 2
    // stays apart from "a" with PID 12.
    return file.path + '\0' + std::to_string(file.pid);
}
// The version of a stale module comes from the image in its process, which
// the services read; never from the file that has taken its path.
bool Read(const sysinfo::Module& file, Facts& facts, std::string& reason) {
    facts.kind = platform::FileKindName(platform::ReadFileKind(file.path));
    if (file.loadedVersion) {
        facts.version = file.loadedVersion->version;
        reason = file.loadedVersion->error;
        return reason.empty();
    }
    if (!file.path.empty())
        facts.version = VersionOf(platform::ReadVersionDetails(file.path));
    // Counts as read even when the version is empty, so such a file is not reported as unreadable.
    return true;
}
#else
std::string KeyOf(const sysinfo::Module& file) {
    // Different paths to the same file share an entry. The colon keeps volume 1, index 23 apart
    // from volume 12, index 3.
    return std::to_string(file.file.volume) + ":" + std::to_string(file.file.index);
}
bool Read(const sysinfo::Module& file, Facts& facts, std::string& reason) {
    std::optional<sysinfo::LoadedBytes> bytes = sysinfo::OpenLoadedFile(file, reason);
    if (!bytes)
        return false;
    sysinfo::LoadedBytes& source = *bytes;
    const platform::FileKind kind = platform::ReadFileKind(source);
    facts.kind = platform::FileKindName(kind);
    // Only a PE image has a version resource.
    if (kind != platform::FileKind::Unknown && kind != platform::FileKind::Elf)
        facts.version = VersionOf(platform::ReadVersionDetails(source));
    return true;
}
#endif

} // namespace

const Facts& FileFacts::Of(const sysinfo::Module& file) {
    Entry& e = files_[KeyOf(file)];
    // Of modules from PIDs 10, 10 and 20 that all fail, the first and third are tried; the second
    // would only repeat the first.
    if (e.read || e.lastPid == file.pid)
        return e.facts;
    // kNoPid marks a new entry, so each is listed once, however many tries follow.
    if (e.lastPid == kNoPid)
        order_.push_back(&e);
    e.lastPid = file.pid;
    // Path, state and reason are replaced at each try and so describe the same, latest copy.
    e.path = file.path;
    e.state = file.state;
    e.read = Read(file, e.facts, e.reason);
    return e.facts;
}

const Facts& FileFacts::Shown(const sysinfo::Module& file) {
    const Facts& facts = Of(file);
    files_[KeyOf(file)].shown = true;
    return facts;
}

bool FileFacts::IsImage(const sysinfo::Module& file) {
    const std::string& kind = Of(file).kind;
    // An empty kind, as a failed open leaves it, is not taken for an image.
    return !kind.empty() && kind != "elf";
}

void FileFacts::ReportUnread(Streams io) const {
    for (const Entry* e : order_) {
        // Passes over files read through a later process and those that were only asked about by
        // IsImage or Of.
        if (e->read || !e->shown)
            continue;
        std::string why = "the loaded file cannot be read";
        if (e->state != sysinfo::FileState::Current)
            why += std::string(" (it was ") + sysinfo::FileStateName(e->state) + ")";
        Message(io, e->path, why + ": " + e->reason + RootHint(e->reason));
    }
}

} // namespace cli
