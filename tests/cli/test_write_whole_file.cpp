// The file metrics --output writes, on every system: whole or not at all, by
// a temporary file beside it that a textfile collector passes over.

#include "cli/console.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::Names;
using testsupport::ReadAll;
using testsupport::WriteText;
using testsupport::TempDir;

TEST(WriteWholeFile, TheNewTextTakesThePathAndNothingIsLeftBeside) {
    TempDir dir("drovik-metrics");
    const fs::path target = dir.Path() / "drovik.prom";
    WriteText(target, "old\n");
    std::string error;
    ASSERT_TRUE(cli::WriteWholeFile(target.string(), "new text\n", error)) << error;
    EXPECT_EQ(ReadAll(target), "new text\n");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"drovik.prom"});

    // The temporary file is one a textfile collector passes over (*.prom).
    const std::string temporary = cli::TemporaryBeside(target.string());
    EXPECT_EQ(fs::path(temporary).parent_path(), dir.Path());
    EXPECT_EQ(fs::path(temporary).filename().string().front(), '.');
    EXPECT_FALSE(temporary.ends_with(".prom"));
    // One a run of the same process ID left behind does not stop the next.
    WriteText(temporary, "half a fi");
    ASSERT_TRUE(cli::WriteWholeFile(target.string(), "again\n", error)) << error;
    EXPECT_EQ(ReadAll(target), "again\n");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"drovik.prom"});
}

TEST(WriteWholeFile, AFailureLeavesWhatWasThereAndNothingBeside) {
    TempDir dir("drovik-metrics");
    // The rename is refused: a folder that holds something has the name.
    const fs::path folder = dir.Path() / "taken.prom";
    fs::create_directory(folder);
    WriteText(folder / "inside", "x");
    std::string error;
    EXPECT_FALSE(cli::WriteWholeFile(folder.string(), "text\n", error));
    EXPECT_NE(error, "");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"taken.prom"});
    EXPECT_EQ(ReadAll(folder / "inside"), "x");

    // No folder to write in.
    error.clear();
    EXPECT_FALSE(cli::WriteWholeFile((dir.Path() / "none" / "drovik.prom").string(), "t\n", error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"taken.prom"});
}

} // namespace
