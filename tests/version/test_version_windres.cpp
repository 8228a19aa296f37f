// Resource-only DLLs made by another toolchain (mingw-w64 windres and ld)
// from data/version.rc, read back value by value: the fixtures of the other
// tests come from our own builder, and this keeps the reader honest about
// what real linkers write.

#include "support/files.h"
#include "version_test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

using testsupport::ReadAll;

using versiontest::ScopedLocale;
using versiontest::TempDir;
using versiontest::VersionData;

struct Toolchain {
    const char* name;
    const char* windres;
    const char* ld;
    bool pe32plus;
};

// Runs a program without a shell, its output going to log; the exit status.
int Run(const std::vector<std::string>& args, const std::string& log) {
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds the DLL; empty when the test cannot go on (the reason already
// reported as a failure).
std::string BuildDll(const Toolchain& tools, const TempDir& dir) {
    const std::string object = dir.File("version.o");
    const std::string dll = dir.File("version.dll");
    const std::string log = dir.File("build.log");
    if (Run({tools.windres, std::string("--preprocessor=") + DROVIK_CPP, "-c", "65001", "-i",
             DROVIK_VERSION_RC, "-o", object},
            log) != 0 ||
        Run({tools.ld, "-shared", "--entry=0", "-o", dll, object}, log) != 0) {
        ADD_FAILURE() << "building the DLL failed:\n" << ReadAll(log);
        return {};
    }
    return dll;
}

void CheckToolchain(const Toolchain& tools) {
    // The set-up installs these tools: a machine without them has not run it,
    // and a skip here would pass without reading a single real DLL.
    if (*tools.windres == '\0' || *tools.ld == '\0' || *DROVIK_CPP == '\0')
        FAIL() << tools.name << " windres/ld or cpp not found when the build was configured: "
               << "run tools/setup.sh";
    TempDir dir;
    const std::string dll = BuildDll(tools, dir);
    ASSERT_FALSE(dll.empty());

    // The toolchain wrote the format we meant to test.
    std::ifstream file(dll, std::ios::binary);
    std::vector<char> head(512);
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::uint32_t peOffset = 0;
    std::memcpy(&peOffset, head.data() + 0x3C, 4);
    ASSERT_LT(peOffset + 26u, head.size());
    std::uint16_t magic = 0;
    std::memcpy(&magic, head.data() + peOffset + 24, 2);
    EXPECT_EQ(magic, tools.pe32plus ? 0x20B : 0x10B);

    {
        SCOPED_TRACE("Korean locale: the Korean resource");
        const ScopedLocale locale("ko_KR.UTF-8");
        const VersionData data(dll);
        ASSERT_FALSE(data.Empty());
        EXPECT_EQ(data.Translations(), (std::vector<std::uint32_t>{0x04B00412, 0x04B00409}));
        const std::pair<const char*, const char*> values[] = {
            {"CompanyName", "드로빅 소프트"},
            {"FileDescription", "모듈 정보 보기"},
            {"FileVersion", "1.7.0.12"},
            {"InternalName", "DrovikDLLInfo"},
            {"OriginalFilename", "DrovikDLLInfo.exe"},
            {"LegalCopyright", "Copyright © 2024 드로빅"},
            {"LegalTrademarks", ""},
            {"ProductDescription", "프로세스와 모듈"},
            {"ProductName", "Drovik DLL Info"},
            {"ProductVersion", "1.7"},
            {"Comments", "한국어 주석"},
        };
        for (const auto& [key, value] : values)
            EXPECT_EQ(data.Text(std::string("\\StringFileInfo\\041204B0\\") + key), value) << key;
        const auto fixed = data.Fixed();
        ASSERT_TRUE(fixed);
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileVersionMS, 0x00010007u);
        EXPECT_EQ(fixed->dwFileVersionLS, 0x0000000Cu);
        EXPECT_EQ(fixed->dwProductVersionMS, 0x00010007u);
        EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);
        EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
        EXPECT_EQ(fixed->dwFileFlags, 0x0Bu);
        EXPECT_EQ(fixed->dwFileOS, 0x40004u);
        EXPECT_EQ(fixed->dwFileType, 2u);
    }
    {
        SCOPED_TRACE("English locale: the English resource");
        const ScopedLocale locale("en_US.UTF-8");
        const VersionData data(dll);
        ASSERT_FALSE(data.Empty());
        EXPECT_EQ(data.Translations(), std::vector<std::uint32_t>{0x03B50409});
        EXPECT_EQ(data.Text("\\StringFileInfo\\040903B5\\CompanyName"), "Drovik Soft");
        EXPECT_EQ(data.Text("\\StringFileInfo\\040903B5\\FileDescription"),
                  "Module information viewer");
        EXPECT_EQ(data.Text("\\StringFileInfo\\040903B5\\Comments"), std::nullopt);
        EXPECT_EQ(data.Text("\\StringFileInfo\\041204B0\\CompanyName"), std::nullopt);
        const auto fixed = data.Fixed();
        ASSERT_TRUE(fixed);
        EXPECT_EQ(fixed->dwFileFlagsMask, 0x1Fu);
        EXPECT_EQ(fixed->dwFileFlags, 0x22u);
    }
}

TEST(version_windres, Pe32FromI686Toolchain) {
    CheckToolchain({"i686-w64-mingw32", DROVIK_WINDRES_I686, DROVIK_LD_I686, false});
}

TEST(version_windres, Pe32PlusFromX86_64Toolchain) {
    CheckToolchain({"x86_64-w64-mingw32", DROVIK_WINDRES_X86_64, DROVIK_LD_X86_64, true});
}

} // namespace
