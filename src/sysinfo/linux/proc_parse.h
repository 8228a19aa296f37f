#pragma once
// Parsers for the text files of /proc that the process services read. They work on
// bytes already read into memory and never allocate, so the backend can call them
// once per process on a reused buffer, and the fuzzer can call them on anything.
// Field numbers in the comments are those of proc(5).

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace sysinfo::procfs {

// The fields of /proc/PID/stat that the process list shows.
struct StatFields {
    std::int64_t pid = 0;        // (1) pid
    std::string_view comm;       // (2) comm, the bytes between the parentheses
    char state = 0;              // (3) state
    std::int64_t ppid = 0;       // (4) ppid
    std::uint64_t flags = 0;     // (9) flags, the kernel's PF_* bits
    std::int64_t priority = 0;   // (18) priority: 20 + nice, or -1 - rt_priority
    std::int64_t numThreads = 0; // (20) num_threads
    std::uint64_t startTime = 0; // (22) starttime, clock ticks after boot
};

// flags (9): set for kernel threads, which never have an executable.
inline constexpr std::uint64_t kPfKthread = 0x00200000;

// The name may hold any byte but NUL, blanks, parentheses and newlines included,
// so it runs from the first '(' to the LAST ')' and the numbered fields follow
// that. Returns nothing for a line that is cut short or garbled.
std::optional<StatFields> ParseStat(std::string_view text);

// One line of /proc/PID/maps.
struct Mapping {
    std::uint64_t start = 0;  // address range start
    std::uint64_t end = 0;    // address range end (exclusive)
    bool exec = false;        // perms: 'x' in the third place
    std::uint64_t offset = 0; // offset in the file of the range's first byte
    std::uint64_t dev = 0;    // device, see MakeDev
    std::uint64_t inode = 0;  // inode, 0 for anonymous and pseudo mappings
    std::string_view path;    // as the kernel wrote it: escaped, maybe " (deleted)"
};

// maps prints the device as hexadecimal major:minor; one number keeps it hashable.
constexpr std::uint64_t MakeDev(std::uint64_t major, std::uint64_t minor) {
    return (major << 32) | (minor & 0xffffffffu);
}

// Parses one line (without its newline). False for a malformed line.
bool ParseMapsLine(std::string_view line, Mapping& out);

// A mapping is a loaded file only when it names a file of a file system: anonymous
// memory and [heap]/[stack]/[vdso] have inode 0, and anon_inode:, memfd-like or
// socket objects carry an inode but no path starting with '/'.
inline bool IsFileMapping(const Mapping& m) {
    return m.inode != 0 && !m.path.empty() && m.path.front() == '/';
}

// The kernel escapes only the newline in maps paths (as \012) so that each line
// stays one line; a backslash itself is printed as is. Decoding only \012 thus
// gives back exactly the name the kernel started from in every other case.
std::string DecodeMapsPath(std::string_view raw);

namespace detail {

// Hexadecimal digits to the first non-digit; false for none or more than 64 bits.
inline bool ParseHex(const char*& p, const char* end, std::uint64_t& out) {
    const char* begin = p;
    std::uint64_t v = 0;
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        v = (v << 4) | digit;
        ++p;
    }
    out = v;
    return p != begin && p - begin <= 16;
}

// Digits to the first non-digit; false for none or a value that does not fit.
inline bool ParseDec(const char*& p, const char* end, std::uint64_t& out) {
    const char* begin = p;
    std::uint64_t v = 0;
    bool fits = true;
    while (p < end && *p >= '0' && *p <= '9') {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (v > (UINT64_MAX - digit) / 10)
            fits = false;
        v = v * 10 + digit;
        ++p;
    }
    out = v;
    return p != begin && fits;
}

} // namespace detail

// The whole-system usage count reads every process's maps, so this is the hot
// loop of a module snapshot: it takes only the device and inode of each line and
// hands file-backed ones (inode != 0) to f(dev, inode). Malformed lines are skipped.
template <class F> void ForEachMappedInode(std::string_view text, F&& f) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (eol == nullptr)
            eol = end;
        // start-end perms offset dev inode [path]
        const char* q = static_cast<const char*>(std::memchr(p, ' ', eol - p));
        if (q != nullptr && eol - q > 6) {
            q += 6;                                                     // " rwxp "
            q = static_cast<const char*>(std::memchr(q, ' ', eol - q)); // after offset
            std::uint64_t major = 0, minor = 0, inode = 0;
            if (q != nullptr && ++q < eol && detail::ParseHex(q, eol, major) && q < eol &&
                *q++ == ':' && detail::ParseHex(q, eol, minor) && q < eol && *q++ == ' ' &&
                detail::ParseDec(q, eol, inode) && inode != 0)
                f(MakeDev(major, minor), inode);
        }
        p = eol + 1;
    }
}

// Calls f(const Mapping&) for each well-formed line of a maps file, in file
// (address) order.
template <class F> void ForEachMapping(std::string_view text, F&& f) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        Mapping m;
        if (ParseMapsLine(text.substr(pos, eol - pos), m))
            f(static_cast<const Mapping&>(m));
        pos = eol + 1;
    }
}

} // namespace sysinfo::procfs
