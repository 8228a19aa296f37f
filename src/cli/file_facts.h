#pragma once
// What the console program says of a loaded file: its kind and fixed file
// version, read from the file that is loaded, never from one that has since
// taken its path; each distinct file is read once however many processes
// load it, by its device and inode.

#include "cli/commands.h"
#include "sysinfo/model.h"

#include <map>
#include <string>
#include <vector>

namespace cli {

class FileFacts {
public:
    struct Facts {
        std::string kind;
        std::string version;
    };

    // Reads what can be read of the file, unless already done; a copy one
    // process would not show may be read from the next.
    const Facts& Of(const sysinfo::Module& file);
    // The same for a row that shows the file: one that is not read is told of.
    const Facts& Shown(const sysinfo::Module& file);
    // A PE image, of any kind: asked while the modules are read, so that the
    // Kind column needs no second read of the same file.
    bool IsImage(const sysinfo::Module& file);
    // One line for each file shown of which no copy could be read.
    void ReportUnread(Streams io) const;

private:
    static constexpr sysinfo::DWORD kNoPid = 0xffffffffu;
    struct Entry {
        Facts facts;
        bool read = false;
        bool shown = false;
        sysinfo::DWORD lastPid = kNoPid;
        std::string path;
        sysinfo::FileState state = sysinfo::FileState::Current;
        std::string reason;
    };

    std::map<std::string, Entry> files_; // nodes stay where they are
    std::vector<const Entry*> order_;    // in the order first met
};

} // namespace cli
