// ShellExecuteA over the real shell32's ShellExecuteW (CI runs it under
// Wine). What it opens here is our own child program, which creates a file
// and exits: no browser is ever started, and no process is signalled.

#include "platform/shell/shell.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 300; ++i) {
        if (wintest::FileExists(path))
            return true;
        ::Sleep(100);
    }
    return false;
}

std::uintptr_t Result(platform::HINSTANCE instance) {
    return reinterpret_cast<std::uintptr_t>(instance);
}

TEST(shell_windows, OpenPassesFileParametersAndFolder) {
    // A relative name: the child creates it in the folder it was given to
    // start in, so the file's presence shows all three arrived. The texts are
    // UTF-8; CI runs this under a German locale too, whose ANSI code page has
    // neither Korean nor Greek letters, so only the wide call passes them whole.
    struct Case {
        const char* folder;
        const char* program; // null: the child where it was built
        const char* marker;
    } cases[] = {
        {"drovik-shell", nullptr, "marker"},
        {"셸-κέλυφος", "열기-άνοιγμα.exe", "표시-σήμα"},
    };
    for (const Case& c : cases) {
        const wintest::ScratchFolder folder(c.folder);
        const std::string program = c.program ? folder.CopyOfChild(c.program) : wintest::ChildPath();
        const std::string parameters = std::string("--touch ") + c.marker;
        const auto result =
            Result(platform::ShellExecuteA(nullptr, "open", program.c_str(), parameters.c_str(),
                                           folder.Path().c_str(), SW_HIDE));
        EXPECT_GT(result, 32u) << "ShellExecuteA refused " << program << " with " << result;
        EXPECT_TRUE(WaitForFile(folder.File(c.marker))) << folder.File(c.marker);
    }
}

TEST(shell_windows, MissingDocumentIsRefused) {
    const wintest::ScratchFolder folder;
    const auto result = Result(platform::ShellExecuteA(
        nullptr, "open", folder.File("no-such.document").c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // 32 and below are errors; 2 is "file not found".
    EXPECT_LE(result, 32u);
    EXPECT_NE(result, 0u) << "0 means out of memory, not a missing file";
}

} // namespace
