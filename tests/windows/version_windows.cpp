// The version queries on Windows are version.dll's. Read through them, the
// program's own resource (src/DrovikDLLInfo.rc, built into rc_probe.exe)
// answers every query of the file-properties report.

#include "platform/version/version.h"

#include "child_process.h"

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
