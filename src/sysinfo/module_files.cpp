/*
 * Turns file states and process records into plain strings, holding no state of its own.
 */
#include "sysinfo/module_files.h"

#include "common/text.h"

namespace sysinfo {

const char* FileStateName(FileState state) {
    switch (state) {
    case FileState::Deleted:
        return "deleted";
    case FileState::Replaced:
        return "replaced";
    case FileState::Current:
        break;
    }
    return "";
}

ProcessName ProcessNameOf(const PROCESSENTRY32& process) {
    const std::string full = process.szExeFile;
    common::PathParts parts = common::SplitPath(full);
    ProcessName out;
    out.name = std::move(parts.name);
    // A bare name such as "top" has no folder, so path stays empty instead of repeating the name.
    if (!parts.folder.empty())
        out.path = full;
    return out;
}

} // namespace sysinfo
