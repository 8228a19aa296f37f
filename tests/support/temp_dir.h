#pragma once
// A folder of its own for a test's files, removed with everything in it when
// the test is done.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#ifdef _WIN32
#include <atomic>
#include <process.h>
#endif

namespace testsupport {

class TempDir {
public:
    explicit TempDir(std::string_view prefix = "drovik") {
#ifdef _WIN32
        // No mkdtemp: the process ID and a count keep the names apart.
        static std::atomic<unsigned> count{0};
        for (;;) {
            path_ = std::filesystem::temp_directory_path() /
                    (std::string(prefix) + "-" + std::to_string(::_getpid()) + "-" +
                     std::to_string(++count));
            if (std::filesystem::create_directory(path_))
                return;
        }
#else
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        path_ = pattern;
#endif
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(std::string_view name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace testsupport
