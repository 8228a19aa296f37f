// The /proc text parsers on their own: lines the kernel can produce, and lines cut
// short or garbled, which must be refused rather than half-read.

#include "sysinfo/linux/proc_parse.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

using namespace sysinfo::procfs;

namespace {

std::string Tail(const char* fields3to22) {
    return std::string(fields3to22) + " 9 8 7\n";
}

} // namespace

TEST(sysinfoStat, NameRunsToTheLastParenthesis) {
    struct Case {
        std::string text;
        std::string_view comm;
        std::int64_t ppid, priority, threads;
        std::uint64_t start;
    };
    const std::string fields = " S 77 1 1 0 -1 2129984 0 0 0 0 0 0 0 0 -51 0 6 0 123456";
    const Case cases[] = {
        {"10 (bash)" + Tail(fields.c_str()), "bash", 77, -51, 6, 123456},
        {"10 (my app)" + Tail(fields.c_str()), "my app", 77, -51, 6, 123456},
        {"10 (a) (b)" + Tail(fields.c_str()), "a) (b", 77, -51, 6, 123456},
        {"10 () 1 2 3)" + Tail(fields.c_str()), ") 1 2 3", 77, -51, 6, 123456},
        {"10 (two\nlines)" + Tail(fields.c_str()), "two\nlines", 77, -51, 6, 123456},
        {"10 ()" + Tail(fields.c_str()), "", 77, -51, 6, 123456},
        // Exactly 22 fields and no newline: still whole.
        {"10 (x) R 0 0 0 0 -1 2129984 0 0 0 0 0 0 0 0 20 0 1 0 18446744073709551615", "x", 0, 20, 1,
         18446744073709551615ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto s = ParseStat(c.text);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->pid, 10);
        EXPECT_EQ(s->comm, c.comm);
        EXPECT_EQ(s->ppid, c.ppid);
        EXPECT_EQ(s->flags, 0x208040u);
        EXPECT_EQ(s->priority, c.priority);
        EXPECT_EQ(s->numThreads, c.threads);
        EXPECT_EQ(s->startTime, c.start);
    }
}

TEST(sysinfoStat, CutOrGarbledLinesAreRefused) {
    const char* cases[] = {
        "",
        "10 (bash",                                               // no ')'
        "10 bash) S 1",                                           // no '('
        "(bash) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5\n",     // no pid
        "1x (bash) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5\n",  // pid not a number
        "10 (bash) S 1 1 1 0 -1 0 0 0 0\n",                       // cut after (12)
        "10 (bash) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0\n",    // cut before (22)
        "10 (bash) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 x 0 5\n",  // threads not a number
        "10 (bash) S -4 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5\n", // negative ppid
        "10 (bash) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 -5\n", // negative start
        "10 (bash) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 99999999999999999999\n", // too big
        "10 (bash) S  1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5\n",                   // empty field
        "10 (bash)S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5\n",
    };
    for (const char* text : cases)
        EXPECT_FALSE(ParseStat(text).has_value()) << text;
}

TEST(sysinfoMaps, LinesAndPaths) {
    Mapping m;
    ASSERT_TRUE(ParseMapsLine("7f12a000-7f12c000 r-xp 00002000 fe:01 1311234                    "
                              "/usr/lib/x86_64-linux-gnu/libz.so.1.2.13",
                              m));
    EXPECT_EQ(m.start, 0x7f12a000u);
    EXPECT_EQ(m.end, 0x7f12c000u);
    EXPECT_TRUE(m.exec);
    EXPECT_EQ(m.dev, MakeDev(0xfe, 0x01));
    EXPECT_EQ(m.inode, 1311234u);
    EXPECT_EQ(m.path, "/usr/lib/x86_64-linux-gnu/libz.so.1.2.13");
    EXPECT_TRUE(IsFileMapping(m));

    const struct {
        const char* line;
        bool file;
    } kinds[] = {
        {"7ffd000-7ffe000 r-xp 00000000 00:00 0                  [vdso]", false},
        {"5600000-5601000 rw-p 00000000 00:00 0                  [heap]", false},
        {"7f00000-7f01000 rwxp 00000000 00:00 0", false},
        {"7f00000-7f01000 rw-s 00000000 00:0f 2211               anon_inode:[io_uring]", false},
        {"7f00000-7f01000 r-xp 00000000 103:02 42                /lib/x (deleted)", true},
    };
    for (const auto& k : kinds) {
        ASSERT_TRUE(ParseMapsLine(k.line, m)) << k.line;
        EXPECT_EQ(IsFileMapping(m), k.file) << k.line;
    }

    const char* garbled[] = {"",
                             "7f00000",
                             "7f00000-7f01000",
                             "7f00000-7f01000 r-x",
                             "7f00000-7f01000 r-xp 0 fe01 12 /x",
                             "7f01000-7f00000 r-xp 0 fe:01 1 /x",
                             "zz-7f01000 r-xp 0 fe:01 1 /x"};
    for (const char* line : garbled)
        EXPECT_FALSE(ParseMapsLine(line, m)) << line;

    EXPECT_EQ(DecodeMapsPath("/tmp/a\\012b\\012"), "/tmp/a\nb\n");
    // Only the newline is escaped by the kernel, so other backslashes are literal.
    EXPECT_EQ(DecodeMapsPath("/tmp/a\\134b\\01"), "/tmp/a\\134b\\01");
}

// The quick scan used for the system-wide count must see the same files as the
// full parser, on a real maps file and on lines it has to skip.
TEST(sysinfoMaps, QuickScanAgreesWithFullParse) {
    std::ifstream in("/proc/self/maps");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    text += "garbage line\n7f00000-7f01000 r-xp 0 fe:01\n\n7f00000-7f01000 r-xp 0 1f:2 77 /x";
    ASSERT_GT(text.size(), 200u);

    std::vector<std::pair<std::uint64_t, std::uint64_t>> full, quick;
    ForEachMapping(text, [&](const Mapping& m) {
        if (m.inode != 0)
            full.emplace_back(m.dev, m.inode);
    });
    ForEachMappedInode(
        text, [&](std::uint64_t dev, std::uint64_t inode) { quick.emplace_back(dev, inode); });
    EXPECT_FALSE(full.empty());
    EXPECT_EQ(quick, full);
    EXPECT_EQ(quick.back(), std::make_pair(MakeDev(0x1f, 2), std::uint64_t{77}));
}
