/*
 * Words file states and process names for display, and builds the usage count on first demand.
 */
#include "sysinfo/model.h"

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

std::string ShownPath(const std::string& path, bool unlinked) {
    return unlinked ? path + " (deleted)" : path;
}

std::string ListedName(const Process& process) {
    // An empty path marked unlinked would otherwise list as just " (deleted)".
    if (!process.pathNamesIt || process.path.empty())
        return process.name;
    return ShownPath(process.path, process.unlinked);
}

UsageCount::Counts& UsageCount::Get() {
    // A moved-from UsageCount is empty again, so its next Get counts afresh.
    if (!counts_)
        counts_ = Make();
    return *counts_;
}

} // namespace sysinfo
