/*
 * Walks the process folders of a /proc tree and, from one pass over their maps, counts how many
 * processes map each file. FileUsers::Count drives ForEachProcessMaps, which hands over one text
 * at a time in a reused buffer, and enters the files through Insert in a hash table keyed by
 * device and inode. Users answers from that table and from the list of processes read, which Count
 * sorts last because the lookup is a binary search. ReadStartTime and ReadFlags stand apart and
 * read a single stat by its path.
 */
#include "sysinfo/linux/proc_reader.h"

#include "sysinfo/linux/proc_io.h"
#include "sysinfo/linux/proc_parse.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>

namespace sysinfo::linuxproc {
namespace {

using linuxio::Buffer;
using linuxio::OpenAt;
using linuxio::UniqueFd;

std::size_t HashFile(std::uint64_t dev, std::uint64_t inode) {
    // Probe keeps only the low bits. A major number sits at bit 32 and above in dev, and
    // multiplying never carries it lower, so the shift by 29 is what brings it into the index.
    std::uint64_t h = (inode ^ (dev * 0x9e3779b97f4a7c15ull)) * 0xff51afd7ed558ccdull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// The comm in the result is a view into buf, so buf must outlive it; the callers below pass on
// plain numbers only.
std::optional<procfs::StatFields> ReadStat(const std::string& root, pid_t pid, Buffer& buf) {
    const std::string statPath = root + "/" + std::to_string(pid) + "/stat";
    std::string_view text;
    if (!linuxio::ReadLineFileAt(AT_FDCWD, statPath.c_str(), buf, text))
        return std::nullopt;
    std::optional<procfs::StatFields> stat = procfs::ParseStat(text);
    if (!stat || stat->pid != pid)
        return std::nullopt;
    return stat;
}

} // namespace

DirPtr OpenRoot(const std::string& root) {
    UniqueFd fd = OpenAt(AT_FDCWD, root.c_str(), O_RDONLY | O_DIRECTORY);
    if (!fd)
        return {};
    // fdopendir takes the descriptor over only when it succeeds. Until then fd still owns it, so
    // Release has to wait for the check.
    DIR* d = ::fdopendir(fd.Get());
    if (d == nullptr)
        return {};
    fd.Release(); // now owned by the DIR
    return DirPtr(d);
}

pid_t PidFromName(const char* name) {
    long long v = 0;
    if (*name == '\0')
        return 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        v = v * 10 + (*p - '0');
        // Checked after each digit, so v cannot overflow however long the name is: "2147483648"
        // ends here with 0.
        if (v > INT_MAX)
            return 0;
    }
    return static_cast<pid_t>(v);
}

std::string_view Basename(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::uint64_t ReadStartTime(const std::string& root, pid_t pid) {
    Buffer buf(4096);
    const std::optional<procfs::StatFields> stat = ReadStat(root, pid, buf);
    return stat ? stat->startTime : 0;
}

std::optional<std::uint64_t> ReadFlags(const std::string& root, pid_t pid) {
    Buffer buf(4096);
    const std::optional<procfs::StatFields> stat = ReadStat(root, pid, buf);
    return stat ? std::optional<std::uint64_t>(stat->flags) : std::nullopt;
}

bool ForEachProcessMaps(const std::string& root, const MapsVisitor& visit, std::size_t* denied) {
    DirPtr listing = OpenRoot(root);
    if (!listing)
        return false;
    // Borrowed from listing, which closes it; it must not be closed here.
    const int rootFd = ::dirfd(listing.get());
    Buffer buf;
    char mapsPath[sizeof(dirent::d_name) + 8];
    while (const dirent* e = ::readdir(listing.get())) {
        const pid_t pid = PidFromName(e->d_name);
        if (pid <= 0)
            continue;
        std::snprintf(mapsPath, sizeof mapsPath, "%s/maps", e->d_name);
        std::string_view text;
        if (!linuxio::ReadFileAt(rootFd, mapsPath, buf, text)) {
            // Processes that ended meanwhile are passed over uncounted. The count is added to
            // whatever the caller's variable held.
            if (denied != nullptr && linuxio::FromErrno(errno) == linuxio::Error::Denied)
                ++*denied;
            continue;
        }
        visit(pid, text);
    }
    return true;
}

std::optional<FileUsers> FileUsers::Count(const std::string& root) {
    FileUsers out;
    // The size must be a power of two, because Probe uses size - 1 as a mask; Insert keeps it so
    // by doubling.
    out.slots_.resize(4096);
    const bool read = ForEachProcessMaps(root, [&out](pid_t pid, std::string_view text) {
        out.read_.push_back(pid);
        // Numbered from 1, so it never equals the 0 in a fresh slot. A process that maps one file
        // in several separate places finds its own number there and is counted once.
        const auto reader = static_cast<std::uint32_t>(out.read_.size());
        // A file's mappings usually come one after another: those repeats
        // need no lookup.
        std::uint64_t lastDev = 0, lastInode = 0;
        procfs::ForEachMappedInode(text, [&](std::uint64_t dev, std::uint64_t inode) {
            if (inode == lastInode && dev == lastDev)
                return;
            lastDev = dev;
            lastInode = inode;
            // The reference holds only until the next Insert, which may move the table.
            Slot& slot = out.Insert(dev, inode);
            if (slot.lastReader != reader) {
                slot.lastReader = reader;
                ++slot.users;
            }
        });
    });
    if (!read)
        return std::nullopt;
    std::sort(out.read_.begin(), out.read_.end());
    return out;
}

std::size_t FileUsers::Probe(const std::vector<Slot>& slots, std::uint64_t dev,
                             std::uint64_t inode) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = HashFile(dev, inode) & mask;
    // Steps on from a slot taken by another file, wrapping at the end. The loop ends only because
    // Insert keeps at least half the slots empty.
    while (slots[i].inode != 0 && !(slots[i].inode == inode && slots[i].dev == dev))
        i = (i + 1) & mask;
    return i;
}

FileUsers::Slot& FileUsers::Insert(std::uint64_t dev, std::uint64_t inode) {
    // With 4096 slots, 2048 files fit; the next call doubles the table, even for a file already in
    // it.
    if ((used_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        // The mask has changed, so each file needs a new place. Whole slots are copied, which
        // keeps users and lastReader right in the middle of a pass.
        for (const Slot& s : old)
            if (s.inode != 0)
                slots_[Probe(slots_, s.dev, s.inode)] = s;
    }
    Slot& slot = slots_[Probe(slots_, dev, inode)];
    if (slot.inode == 0) {
        ++used_;
        slot.dev = dev;
        slot.inode = inode;
    }
    return slot;
}

const FileUsers::Slot* FileUsers::Find(std::uint64_t dev, std::uint64_t inode) const {
    // Without slots, the mask in Probe would wrap around and index past the end.
    if (slots_.empty())
        return nullptr;
    const Slot& slot = slots_[Probe(slots_, dev, inode)];
    return slot.inode != 0 ? &slot : nullptr;
}

DWORD FileUsers::Users(std::uint64_t dev, std::uint64_t inode, pid_t pid) const {
    const Slot* slot = Find(dev, inode);
    const DWORD counted = slot != nullptr ? slot->users : 0;
    // The pass may have missed the process: it could not be read, or it
    // mapped the file only afterwards.
    const bool wasRead = std::binary_search(read_.begin(), read_.end(), pid);
    // With 3 counted, a process that was read gets 3 and one that was not gets 4. A read process
    // whose file is not in the table gets 1.
    return std::max<DWORD>(counted + (wasRead ? 0 : 1), 1);
}

} // namespace sysinfo::linuxproc
