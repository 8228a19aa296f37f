// The text rules on Windows take the system's settings: the double-byte rule
// of the ANSI code page when splitting paths, and the user's thousands
// separator. CI runs this program under Wine in several locales
// (tools/windows-check.sh), each giving another code page and separator.

#include "common/text.h"

#include "common/windows_api.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CodePage {
    UINT id;
    bool (*lead)(unsigned char); // null: single-byte
    // A folder whose last byte is "\" or ":" only as the trail byte of a
    // double-byte character: one folder in that code page, a path ending in
    // a separator in a single-byte one.
    const char* path;
    const char* folder;
};

const CodePage kCodePages[] = {
    {932, common::IsLeadByteCp932, "C:\\x\x95\x5C", "C:\\"},
    {936, common::IsLeadByteCp936, "D:\\x\x81\x5C", "D:\\"},
    {949, common::IsLeadByteCp949, "C:\\x\x81\x3A", "C:\\"},
    {950, common::IsLeadByteCp950, "D:\\x\xA6\x5C", "D:\\"},
};

const CodePage* DoubleByteCodePage(UINT acp) {
    for (const CodePage& cp : kCodePages)
        if (cp.id == acp)
            return &cp;
    return nullptr;
}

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

TEST(text_windows, LeadBytesFollowTheAnsiCodePage) {
    const UINT acp = ::GetACP();
    const CodePage* dbcs = DoubleByteCodePage(acp);
    const auto lead = common::NativePathSyntax().isLeadByte;
    ASSERT_NE(lead, nullptr);
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        EXPECT_EQ(lead(byte), dbcs != nullptr && dbcs->lead(byte))
            << "code page " << acp << ", byte " << b;
    }
    for (const CodePage& cp : kCodePages) {
        const std::string folder = common::SplitPath(cp.path).folder;
        if (&cp == dbcs) {
            EXPECT_EQ(folder, cp.folder) << "code page " << acp << ": " << cp.path;
        } else if (dbcs == nullptr) {
            EXPECT_EQ(folder, cp.path) << "single-byte code page " << acp << ": " << cp.path;
        }
    }
}

TEST(text_windows, CountsUseTheUsersThousandsSeparator) {
    // What the Windows locales of these languages group digits with.
    struct Locale {
        LANGID language;
        const char* separator;
    } locales[] = {
        {0x0409, ","}, {0x0412, ","}, {0x0411, ","}, {0x0804, ","},
        {0x0404, ","}, {0x0407, "."}, {0x0C0A, "."},
    };
    const LANGID user = ::GetUserDefaultLangID();
    for (const Locale& locale : locales) {
        if (locale.language != user)
            continue;
        const std::string sep = locale.separator;
        EXPECT_EQ(common::LocaleThousandSeparator(), sep);
        EXPECT_EQ(common::FormatCount(1234567), "1" + sep + "234" + sep + "567");
        EXPECT_EQ(common::FormatCount(0), "");
        return;
    }
    GTEST_SKIP() << "no expectation for the user's language " << user;
}

} // namespace
