// The table of version.dll's answers, against our stand-ins of its calls.
// tests/windows runs the same table against version.dll itself.

#include "version_dll_cases.h"

#include "platform/version/version.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Runs shared tables of cases against the platform namespace's own version calls. OurCalls wraps
// five of them, for size, data, query and reading and setting the last error, and passes them by
// position, so their order here must follow the Api type. The tests each give those calls and the
// path of a new temporary folder to one group of cases.
versioncases::Api OurCalls() {
    return {
        [](const char* name, std::uint32_t* handle) {
            return platform::GetFileVersionInfoSizeA(name, handle);
        },
        [](const char* name, std::uint32_t handle, std::uint32_t length, void* data) {
            return platform::GetFileVersionInfoA(name, handle, length, data);
        },
        [](const void* block, const char* path, void** value, unsigned* length) {
            return platform::VerQueryValueA(block, path, value, length);
        },
        [] { return platform::GetLastError(); },
        [](std::uint32_t error) { platform::SetLastError(error); },
    };
}

TEST(version_dll_cases, FileCalls) {
    // A folder per test, so files written for one group cannot meet another's.
    testsupport::TempDir dir;
    versioncases::FileCases(OurCalls(), dir.Path().string());
}

TEST(version_dll_cases, Queries) {
    testsupport::TempDir dir;
    versioncases::QueryCases(OurCalls(), dir.Path().string());
}

TEST(version_dll_cases, OddFiles) {
    testsupport::TempDir dir;
    versioncases::OddFileCases(OurCalls(), dir.Path().string());
}

TEST(version_dll_cases, TreesInMemoryAndChangedByTheCaller) {
    testsupport::TempDir dir;
    versioncases::MemoryCases(OurCalls(), dir.Path().string());
}

} // namespace
