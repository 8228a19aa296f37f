#include "sysinfo/linux/proc_parse.h"

namespace sysinfo::procfs {
namespace {

// Reads the space-separated fields that follow the name, one at a time.
class FieldReader {
public:
    explicit FieldReader(std::string_view rest) : p_(rest.data()), end_(p_ + rest.size()) {}

    // Steps over one field; false when the line ends first.
    bool Skip() {
        std::string_view ignored;
        return Next(ignored);
    }

    bool Next(std::string_view& field) {
        if (p_ >= end_ || *p_ != ' ')
            return false;
        const char* begin = ++p_;
        while (p_ < end_ && *p_ != ' ' && *p_ != '\n')
            ++p_;
        field = std::string_view(begin, static_cast<std::size_t>(p_ - begin));
        return !field.empty();
    }

    bool Unsigned(std::uint64_t& out) {
        std::string_view f;
        if (!Next(f))
            return false;
        const char* q = f.data();
        return detail::ParseDec(q, f.data() + f.size(), out) && q == f.data() + f.size();
    }

    bool Signed(std::int64_t& out) {
        std::string_view f;
        if (!Next(f))
            return false;
        const bool negative = f.front() == '-';
        if (negative)
            f.remove_prefix(1);
        const char* q = f.data();
        std::uint64_t magnitude = 0;
        if (!detail::ParseDec(q, f.data() + f.size(), magnitude) || q != f.data() + f.size() ||
            magnitude > static_cast<std::uint64_t>(INT64_MAX))
            return false;
        out =
            negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
        return true;
    }

    bool SkipFields(int n) {
        for (int i = 0; i < n; ++i)
            if (!Skip())
                return false;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

} // namespace

std::optional<StatFields> ParseStat(std::string_view text) {
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;

    StatFields s;
    // (1) pid
    std::string_view pidText = text.substr(0, open);
    if (pidText.size() < 2 || pidText.back() != ' ')
        return std::nullopt;
    pidText.remove_suffix(1);
    const char* q = pidText.data();
    std::uint64_t pid = 0;
    if (!detail::ParseDec(q, pidText.data() + pidText.size(), pid) ||
        q != pidText.data() + pidText.size())
        return std::nullopt;
    s.pid = static_cast<std::int64_t>(pid);
    // (2) comm
    s.comm = text.substr(open + 1, close - open - 1);

    FieldReader r(text.substr(close + 1));
    std::string_view state;
    std::uint64_t threads = 0;
    std::int64_t ppid = 0;
    if (!r.Next(state) || state.size() != 1 // (3) state
        || !r.Signed(ppid) || ppid < 0      // (4) ppid
        || !r.SkipFields(4)                 // (5) pgrp .. (8) tpgid
        || !r.Unsigned(s.flags)             // (9) flags
        || !r.SkipFields(8)                 // (10) minflt .. (17) cstime
        || !r.Signed(s.priority)            // (18) priority
        || !r.Skip()                        // (19) nice
        || !r.Unsigned(threads)             // (20) num_threads
        || !r.Skip()                        // (21) itrealvalue
        || !r.Unsigned(s.startTime))        // (22) starttime
        return std::nullopt;
    s.state = state.front();
    s.ppid = ppid;
    s.numThreads = static_cast<std::int64_t>(threads);
    return s;
}

bool ParseMapsLine(std::string_view line, Mapping& out) {
    // start-end perms offset dev inode [padding path]
    const char* p = line.data();
    const char* const end = p + line.size();
    std::uint64_t major = 0, minor = 0;
    if (!detail::ParseHex(p, end, out.start) || p == end || *p++ != '-' ||
        !detail::ParseHex(p, end, out.end) || p == end || *p++ != ' ')
        return false;
    if (end - p < 5 || p[4] != ' ')
        return false;
    out.exec = p[2] == 'x';
    p += 5;
    if (!detail::ParseHex(p, end, out.offset) || p == end || *p++ != ' ' ||
        !detail::ParseHex(p, end, major) || p == end || *p++ != ':' ||
        !detail::ParseHex(p, end, minor) || p == end || *p++ != ' ' ||
        !detail::ParseDec(p, end, out.inode))
        return false;
    out.dev = MakeDev(major, minor);
    if (out.end < out.start)
        return false;
    // The path, if any, follows blanks that align the column. Paths of real files
    // begin with '/', so leading blanks are never part of them.
    while (p < end && *p == ' ')
        ++p;
    out.path = std::string_view(p, static_cast<std::size_t>(end - p));
    return true;
}

std::string DecodeMapsPath(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && raw.substr(i + 1, 3) == "012") {
            out.push_back('\n');
            i += 3;
        } else {
            out.push_back(raw[i]);
        }
    }
    return out;
}

} // namespace sysinfo::procfs
