#include "common/text.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace common;

TEST(HexId, EightUpperCaseDigitsAndBack) {
    struct Case {
        std::uint32_t value;
        const char* text;
    } cases[] = {{0, "00000000"}, {0x1A4, "000001A4"}, {1, "00000001"}, {0xFFFFFFFF, "FFFFFFFF"},
                 {0xC, "0000000C"}};
    for (const auto& c : cases) {
        EXPECT_EQ(HexId(c.value), c.text);
        EXPECT_EQ(ParseHexId(c.text), c.value) << c.text;
    }
    EXPECT_EQ(ParseHexId("00000abc"), 0xABCu);
    EXPECT_THROW(ParseHexId(""), std::invalid_argument);
    EXPECT_THROW(ParseHexId("12G4"), std::invalid_argument);
    EXPECT_THROW(ParseHexId("123456789"), std::invalid_argument);
    try {
        ParseHexId("xyz");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "'$xyz' is not a valid integer value");
    }
}

TEST(SplitPath, WindowsAndLinuxSeparators) {
    const PathSyntax windows{"\\:"};
    const PathSyntax linux{"/", true};
    struct Case {
        const PathSyntax* syntax;
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {&windows, "C:\\WINDOWS\\system32\\svchost.exe", "C:\\WINDOWS\\system32\\", "svchost.exe"},
        {&windows, "notepad.exe", "", "notepad.exe"},
        {&windows, "C:notepad.exe", "C:", "notepad.exe"},
        {&windows, "\\SystemRoot\\System32\\smss.exe", "\\SystemRoot\\System32\\", "smss.exe"},
        {&linux, "/usr/lib/x86_64-linux-gnu/libc.so.6", "/usr/lib/x86_64-linux-gnu/", "libc.so.6"},
        {&linux, "kworker/0:1", "", "kworker/0:1"}, // a kernel thread's name, no path
        {&linux, "systemd", "", "systemd"},
        {&linux, "/tmp/a b/x (deleted)", "/tmp/a b/", "x (deleted)"},
        {&linux, "/", "/", ""},
    };
    for (const auto& c : cases) {
        const PathParts parts = SplitPath(c.path, *c.syntax);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.folder + parts.name, c.path);
    }
}

TEST(JoinPath, ExactlyOneSeparator) {
    const PathSyntax windows{"\\:"};
    EXPECT_EQ(JoinPath("C:\\WINDOWS\\", "ntdll.dll", windows), "C:\\WINDOWS\\ntdll.dll");
    EXPECT_EQ(JoinPath("C:", "a.dll", windows), "C:\\a.dll");
    EXPECT_EQ(JoinPath("", "a.dll", windows), "\\a.dll");
    const PathSyntax linux{"/"};
    EXPECT_EQ(JoinPath("/usr/lib/", "libc.so.6", linux), "/usr/lib/libc.so.6");
    EXPECT_EQ(JoinPath("", "libc.so.6", linux), "/libc.so.6");
}

TEST(Utf8Prefix, CutsOnlyBetweenCharacters) {
    // "a", Greek alpha (2 bytes), Korean ga (3 bytes), G clef (4 bytes).
    const std::string text = "a\u03B1\uAC00\U0001D11E";
    struct Case {
        std::size_t room;
        std::size_t length;
    } cases[] = {
        {0, 0}, {1, 1}, {2, 1},  {3, 3},  {4, 3},   {5, 3},
        {6, 6}, {7, 6}, {9, 6}, {10, 10}, {99, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8Prefix(text, c.room), c.length) << "room " << c.room;
}

TEST(FormatCount, GroupsOfThreeAndEmptyZero) {
    struct Case {
        std::uint64_t value;
        const char* text;
    } cases[] = {{0, ""},
                 {999, "999"},
                 {1000, "1,000"},
                 {4096, "4,096"},
                 {65535, "65,535"},
                 {1234567, "1,234,567"},
                 {4294967295u, "4,294,967,295"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatCount(c.value, ","), c.text);
    EXPECT_EQ(FormatCount(1234567, "."), "1.234.567");
    EXPECT_EQ(FormatCount(100, "."), "100");
}

#ifndef _WIN32
// Named POSIX locales. Windows has none: there the separator is the user's
// setting (tests/windows/text_windows.cpp).
TEST(FormatCount, LocaleSeparator) {
    EXPECT_EQ(ThousandSeparatorOf("C"), ",") << "the C locale has no separator of its own";
    EXPECT_EQ(ThousandSeparatorOf("no_SUCH.locale"), ",");
    // German groups with "."; French with a multi-byte narrow no-break space,
    // which is not a single character and so falls back to ",".
    EXPECT_EQ(ThousandSeparatorOf("de_DE.UTF-8"), ".") << "needs Debian's locales-all";
    EXPECT_EQ(ThousandSeparatorOf("fr_FR.UTF-8"), ",");
    EXPECT_EQ(ThousandSeparatorOf("en_US.UTF-8"), ",");
}
#endif

TEST(CompareText, UpperCaseFoldingOnly) {
    struct Case {
        std::string a, b;
        int sign;
    } cases[] = {
        {"notepad.exe", "NOTEPAD.EXE", 0},
        {"abc", "abd", -1},
        {"_init", "zeta", 1},      // "_" (5F) sorts after every letter taken as upper case
        {"[x", "Z", 1},
        {"abc", "abcd", -1},       // a prefix sorts first
        {"", "a", -1},
        {"\xEA\xB0\x80", "z", 1},  // non-ASCII bytes compare unchanged, above ASCII
        {"\xEA\xB0\x80", "\xEA\xB0\x81", -1},
        {"\xC3\xA9", "\xC3\x89", 1}, // only a-z fold: "é" and "É" differ
        {"0000000C", "00000010", -1},
    };
    for (const auto& c : cases) {
        const int r = CompareText(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    // Hex identifier cells order by value.
    EXPECT_LT(CompareText("0000000C", "0000001A"), 0);
    EXPECT_EQ(CompareText("ab", "abcd"), -2) << "the length difference";
    EXPECT_EQ(CompareText("a", "c"), 'A' - 'C');
}

TEST(CompareNumber, SignedDecimalWithOpenCases) {
    struct Case {
        const char* a;
        const char* b;
        const char* strip;
        int result;
    } cases[] = {
        {"9", "10", "", -1},
        {"10", "9", "", 1},
        {"-1", "8", "", -1},
        {"20", "20", "", 0},
        {"9,216", "12,288", ",", -1},
        {"", "1", ",", -1},                     // an empty cell counts as 0
        {"", "", ",", 0},
        {"4,294,967,295", "2,147,483,648", ",", 1}, // above the 32-bit range
        {"1.234.567", "999.999", ",.", 1},       // the locale's own separator
        {"+5", "4", "", 1},
        {"abc", "1", "", -1},                   // no number counts as 0
        // Past 64 bits a number is no number: it must not wrap into a small one.
        {"19000000000000000000", "1", "", -1},
        {"19,000,000,000,000,000,000", "1", ",", -1},
        {"18446744073709551617", "2", "", -1},  // 2^64 + 1 would wrap to 1
        {"9223372036854775807", "1", "", 1},    // the largest that fits
        {"9223372036854775808", "1", "", -1},   // one more does not
        {"-9223372036854775808", "-1", "", -1}, // the smallest that fits
        {"-9223372036854775809", "-1", "", 1},  // one less counts as 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareNumber(c.a, c.b, c.strip), c.result) << c.a << " vs " << c.b;
}
