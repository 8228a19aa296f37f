// The version queries on Windows are version.dll's, asked through its wide
// calls. Read through them, the program's own resource (src/DrovikDLLInfo.rc,
// built into rc_probe.exe) answers every query of the file-properties report.

#include "platform/version/version.h"

#include "child_process.h"
#include "common/wide_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string ProbePath() {
    return wintest::ProgramFolder() + "rc_probe.exe";
}

std::optional<std::string> Text(const std::vector<char>& data, const std::string& path) {
    void* value = nullptr;
    platform::UINT length = 0;
    if (!platform::VerQueryValueA(data.data(), path.c_str(), &value, &length))
        return std::nullopt;
    return std::string(static_cast<const char*>(value));
}

TEST(version_windows, ProgramResourceThroughVersionDll) {
    platform::DWORD handle = 0xDEADBEEF;
    const platform::DWORD size = platform::GetFileVersionInfoSizeA(ProbePath().c_str(), &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<char> data(size);
    ASSERT_NE(platform::GetFileVersionInfoA(ProbePath().c_str(), 0, size, data.data()), 0);

    void* value = nullptr;
    platform::UINT length = 0;
    ASSERT_NE(platform::VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length),
              0);
    ASSERT_GE(length, 4u);
    std::uint16_t translation[2];
    std::memcpy(translation, value, sizeof translation);
    EXPECT_EQ(translation[0], 0x0412) << "Korean";
    EXPECT_EQ(translation[1], 0x04B0) << "Unicode";

    const std::string prefix = "\\StringFileInfo\\041204B0\\";
    EXPECT_EQ(Text(data, prefix + "FileVersion"), DROVIK_FILE_VERSION);
    EXPECT_EQ(Text(data, prefix + "ProductVersion"), DROVIK_FILE_VERSION);
    EXPECT_EQ(Text(data, prefix + "ProductName"), "Drovik DLL Info");
    EXPECT_EQ(Text(data, prefix + "OriginalFilename"), "DrovikDLLInfo.exe");
    EXPECT_EQ(Text(data, prefix + "Comments"), std::nullopt);

    ASSERT_NE(platform::VerQueryValueA(data.data(), "\\", &value, &length), 0);
    ASSERT_GE(length, sizeof(platform::VS_FIXEDFILEINFO));
    platform::VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    // The same version as the text, as two 32-bit halves of 16-bit parts.
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%u.%u.%u.%u", fixed.dwFileVersionMS >> 16,
                  fixed.dwFileVersionMS & 0xFFFF, fixed.dwFileVersionLS >> 16,
                  fixed.dwFileVersionLS & 0xFFFF);
    EXPECT_STREQ(numbers, DROVIK_FILE_VERSION);
    EXPECT_EQ(fixed.dwFileFlags & fixed.dwFileFlagsMask, 0u) << "a release build";
}

// The path is UTF-8 (CI runs this under a German locale too, whose ANSI code
// page has neither Korean nor Greek letters). The texts the queries hand out
// live in the caller's buffer: each stays as it was while others are asked.
TEST(version_windows, FileInFolderOutsideTheCodePage) {
    const wintest::ScratchFolder folder("버전-έκδοση");
    const std::string copy = folder.File("프로그램-πρόγραμμα.exe");
    ASSERT_TRUE(::CopyFileW(common::WideFromUtf8(ProbePath()).c_str(),
                            common::WideFromUtf8(copy).c_str(), TRUE));

    const platform::DWORD size = platform::GetFileVersionInfoSizeA(copy.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_NE(platform::GetFileVersionInfoA(copy.c_str(), 0, size, data.data()), 0);

    const char* keys[] = {"CompanyName", "FileDescription", "InternalName", "ProductName",
                          "OriginalFilename"};
    const char* expected[] = {"Drovik Utility", "Drovik DLL Info", "DrovikDLLInfo",
                              "Drovik DLL Info", "DrovikDLLInfo.exe"};
    std::vector<const char*> texts;
    for (const char* key : keys) {
        void* value = nullptr;
        platform::UINT length = 0;
        const std::string query = std::string("\\StringFileInfo\\041204B0\\") + key;
        ASSERT_NE(platform::VerQueryValueA(data.data(), query.c_str(), &value, &length), 0) << key;
        const auto* text = static_cast<const char*>(value);
        EXPECT_TRUE(text >= data.data() && text < data.data() + data.size()) << key;
        EXPECT_EQ(length, std::strlen(text) + 1) << key << ": characters, the NUL included";
        texts.push_back(text);
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_STREQ(texts[i], expected[i]) << keys[i];

    // A buffer that holds the tree but not the texts is refused, and left
    // unusable rather than half filled.
    const auto rootLength = static_cast<std::size_t>(static_cast<unsigned char>(data[0]) |
                                                     static_cast<unsigned char>(data[1]) << 8);
    std::vector<char> small(rootLength + 8, 'x');
    EXPECT_EQ(platform::GetFileVersionInfoA(copy.c_str(), 0, static_cast<platform::DWORD>(small.size()),
                                            small.data()),
              0);
    void* value = nullptr;
    platform::UINT length = 0;
    EXPECT_EQ(platform::VerQueryValueA(small.data(), "\\", &value, &length), 0);
}

TEST(version_windows, FileWithoutResourceOrMissing) {
    // The test program itself carries no version resource.
    const std::string self = wintest::ProgramFolder() + "test_windows.exe";
    const std::string missing = wintest::ProgramFolder() + "no-such-file.dll";
    for (const std::string& path : {self, missing}) {
        platform::DWORD handle = 0;
        EXPECT_EQ(platform::GetFileVersionInfoSizeA(path.c_str(), &handle), 0u) << path;
    }
}

} // namespace
