// ShellExecuteA on the real shell32 (CI runs it under Wine). What it opens
// here is our own child program, which creates a file and exits: no browser
// is ever started, and no process is signalled.

#include "platform/shell/shell.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

class ScratchFolder {
public:
    ScratchFolder() {
        char temp[MAX_PATH] = {};
        const DWORD n = ::GetTempPathA(MAX_PATH, temp);
        if (n == 0 || n >= MAX_PATH)
            throw std::runtime_error("GetTempPathA failed");
        path_ = std::string(temp, n) + "drovik-shell-" + std::to_string(::GetCurrentProcessId()) +
                "-" + std::to_string(::GetTickCount64());
        if (!::CreateDirectoryA(path_.c_str(), nullptr))
            throw std::runtime_error("cannot create " + path_);
    }
    ~ScratchFolder() {
        ::DeleteFileA(File("marker").c_str());
        ::RemoveDirectoryA(path_.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const char* name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 300; ++i) {
        if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        ::Sleep(100);
    }
    return false;
}

std::uintptr_t Result(platform::HINSTANCE instance) {
    return reinterpret_cast<std::uintptr_t>(instance);
}

TEST(shell_windows, OpenPassesFileParametersAndFolder) {
    const ScratchFolder folder;
    // A relative name: the child creates it in the folder it was given to
    // start in, so the file's presence shows all three arrived.
    const auto result =
        Result(platform::ShellExecuteA(nullptr, "open", wintest::ChildPath().c_str(),
                                       "--touch marker", folder.Path().c_str(), SW_HIDE));
    EXPECT_GT(result, 32u) << "ShellExecuteA refused with " << result;
    EXPECT_TRUE(WaitForFile(folder.File("marker")));
}

TEST(shell_windows, MissingDocumentIsRefused) {
    const ScratchFolder folder;
    const auto result = Result(platform::ShellExecuteA(
        nullptr, "open", folder.File("no-such.document").c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // 32 and below are errors; 2 is "file not found".
    EXPECT_LE(result, 32u);
    EXPECT_NE(result, 0u) << "0 means out of memory, not a missing file";
}

} // namespace
