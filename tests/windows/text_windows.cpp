// The text rules on Windows: paths split as UTF-8 whatever the ANSI code
// page, and the user's thousands separator, in UTF-8. CI runs this program
// under Wine in several locales (tools/windows-check.sh), each giving another
// code page and separator.

#include "common/text.h"

#include "common/windows_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(text_windows, PathSeparatorsAreBackslashAndColon) {
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\WINDOWS\\system32\\ntdll.dll", "C:\\WINDOWS\\system32\\"},
        {"C:ntdll.dll", "C:"},
        {"ntdll.dll", ""},
        {"\\??\\C:\\WINDOWS\\system32\\smss.exe", "\\??\\C:\\WINDOWS\\system32\\"},
    };
    for (const auto& c : cases) {
        const common::PathParts parts = common::SplitPath(c.path);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.folder + parts.name, c.path);
    }
    EXPECT_EQ(common::JoinPath("C:", "a.dll"), "C:\\a.dll");
    EXPECT_EQ(common::JoinPath("C:\\WINDOWS\\", "a.dll"), "C:\\WINDOWS\\a.dll");
}

// Paths are UTF-8 whatever the ANSI code page, so a "\\" or ":" byte is always
// a separator: it never occurs inside a UTF-8 character. The last cases are
// folders that a double-byte code page would read as one character ending
// in 5C or 3A; in UTF-8 those bytes are separators like any other.
TEST(text_windows, PathsSplitAsUtf8InEveryCodePage) {
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\드로빅\\Ελληνικά\\모듈.dll", "C:\\드로빅\\Ελληνικά\\"},
        {"D:모듈-μονάδα.dll", "D:"},
        {"\\\\서버\\공유\\ψ.dll", "\\\\서버\\공유\\"},
        {"C:\\x\x95\x5C", "C:\\x\x95\x5C"},
        {"C:\\x\x81\x3A" "b.dll", "C:\\x\x81\x3A"},
    };
    for (const auto& c : cases) {
        const common::PathParts parts = common::SplitPath(c.path);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.folder + parts.name, c.path);
    }
    EXPECT_EQ(common::JoinPath("C:\\드로빅", "모듈.dll"), "C:\\드로빅\\모듈.dll");
}

TEST(text_windows, CountsUseTheUsersThousandsSeparator) {
    // What the Windows locales of these languages group digits with, in
    // UTF-8. French and Russian use a no-break space, one character of two
    // or three bytes; for French, Windows versions differ in which one.
    struct Locale {
        LANGID language;
        std::vector<std::string> separators;
    } locales[] = {
        {0x0409, {","}}, {0x0412, {","}}, {0x0411, {","}},
        {0x0804, {","}}, {0x0404, {","}}, {0x0407, {"."}},
        {0x0C0A, {"."}}, {0x040C, {"\u00A0", "\u202F"}}, {0x0419, {"\u00A0"}},
    };
    const LANGID user = ::GetUserDefaultLangID();
    for (const Locale& locale : locales) {
        if (locale.language != user)
            continue;
        const std::string sep = common::LocaleThousandSeparator();
        EXPECT_NE(std::find(locale.separators.begin(), locale.separators.end(), sep),
                  locale.separators.end())
            << sep;
        EXPECT_EQ(common::FormatCount(1234567), "1" + sep + "234" + sep + "567");
        EXPECT_EQ(common::FormatCount(0), "");
        return;
    }
    GTEST_SKIP() << "no expectation for the user's language " << user;
}

} // namespace
