// The table of version.dll's answers, against version.dll's own narrow calls:
// what proves each expectation that our stand-ins are held to on Linux.

#include "version/version_dll_cases.h"

#include "support/temp_dir.h"

#include "common/windows_api.h"
// <winver.h> needs the types of <windows.h>.
#include <winver.h>

#include <gtest/gtest.h>

namespace {

versioncases::Api SystemCalls() {
    // The entries are positional, so their order must follow the members of Api. Each lambda
    // converts between the table's fixed-width types and the Windows ones: DWORD is an unsigned
    // long, a different type from uint32_t though equally wide.
    return {
        [](const char* name, std::uint32_t* handle) {
            ::DWORD h = 0;
            // A null handle is passed on as null, so version.dll itself answers that case.
            const ::DWORD size = ::GetFileVersionInfoSizeA(name, handle ? &h : nullptr);
            if (handle)
                *handle = h;
            return static_cast<std::uint32_t>(size);
        },
        [](const char* name, std::uint32_t handle, std::uint32_t length, void* data) {
            return static_cast<int>(::GetFileVersionInfoA(name, handle, length, data));
        },
        [](const void* block, const char* path, void** value, unsigned* length) {
            ::UINT len = *length;
            // len starts with the caller's value, so a call that leaves it alone hands that value
            // back; length itself must not be null.
            const int found = ::VerQueryValueA(block, path, value, &len);
            *length = len;
            return found;
        },
        [] { return static_cast<std::uint32_t>(::GetLastError()); },
        [](std::uint32_t error) { ::SetLastError(error); },
    };
}

// dir is a local of the test, so the folder object outlives the cases that use its path, and each
// test has its own.
TEST(version_dll_cases, FileCalls) {
    testsupport::TempDir dir;
    versioncases::FileCases(SystemCalls(), dir.Path().string());
}

TEST(version_dll_cases, Queries) {
    testsupport::TempDir dir;
    versioncases::QueryCases(SystemCalls(), dir.Path().string());
}

TEST(version_dll_cases, OddFiles) {
    testsupport::TempDir dir;
    versioncases::OddFileCases(SystemCalls(), dir.Path().string());
}

TEST(version_dll_cases, TreesInMemoryAndChangedByTheCaller) {
    testsupport::TempDir dir;
    versioncases::MemoryCases(SystemCalls(), dir.Path().string());
}

} // namespace
