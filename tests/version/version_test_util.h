#pragma once
// Shared by the version tests: a scratch folder, a locale set for one test,
// and the version data of a file read through the three public calls.

#include "platform/version/version.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace versiontest {

using testsupport::TempDir;

// Sets the three locale variables the reader consults, for one scope, and
// puts the old values back.
class ScopedLocale {
public:
    ScopedLocale(const char* lcAll, const char* lcMessages, const char* lang) {
        Set("LC_ALL", lcAll);
        Set("LC_MESSAGES", lcMessages);
        Set("LANG", lang);
    }
    explicit ScopedLocale(const char* lang) : ScopedLocale(nullptr, nullptr, lang) {}
    ~ScopedLocale() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The version data of a file, as the file-properties report reads it.
class VersionData {
public:
    explicit VersionData(const std::string& path) {
        platform::DWORD handle = 0xDEADBEEF;
        const platform::DWORD size = platform::GetFileVersionInfoSizeA(path.c_str(), &handle);
        EXPECT_EQ(handle, 0u);
        if (size == 0)
            return;
        buffer_.resize(size);
        if (!platform::GetFileVersionInfoA(path.c_str(), 0, size, buffer_.data())) {
            ADD_FAILURE() << "GetFileVersionInfoA failed after a size of " << size;
            buffer_.clear();
        }
    }

    bool Empty() const { return buffer_.empty(); }
    const std::vector<char>& Buffer() const { return buffer_; }

    // The raw answer of VerQueryValueA; checks that the value lies in the buffer.
    bool Query(const char* path, const void** value = nullptr,
               platform::UINT* length = nullptr) const {
        void* found = nullptr;
        platform::UINT len = 0;
        if (buffer_.empty() || !platform::VerQueryValueA(buffer_.data(), path, &found, &len))
            return false;
        const auto* at = static_cast<const char*>(found);
        EXPECT_TRUE(at >= buffer_.data() && at <= buffer_.data() + buffer_.size()) << path;
        if (value)
            *value = found;
        if (length)
            *length = len;
        return true;
    }

    // A text value, up to its NUL, which must lie inside the buffer.
    std::optional<std::string> Text(const std::string& path) const {
        const void* value = nullptr;
        if (!Query(path.c_str(), &value))
            return std::nullopt;
        const auto* begin = static_cast<const char*>(value);
        const auto* end = buffer_.data() + buffer_.size();
        const void* nul = std::memchr(begin, '\0', static_cast<std::size_t>(end - begin));
        EXPECT_NE(nul, nullptr) << path << ": text not terminated inside the buffer";
        if (nul == nullptr)
            return std::nullopt;
        return std::string(begin, static_cast<const char*>(nul));
    }

    std::optional<std::vector<std::uint32_t>> Translations() const {
        const void* value = nullptr;
        platform::UINT length = 0;
        if (!Query("\\VarFileInfo\\Translation", &value, &length))
            return std::nullopt;
        std::vector<std::uint32_t> entries(length / 4);
        std::memcpy(entries.data(), value, entries.size() * 4);
        return entries;
    }

    // A whole fixed part; nothing when the root's value is short or missing.
    std::optional<platform::VS_FIXEDFILEINFO> Fixed() const {
        const void* value = nullptr;
        platform::UINT length = 0;
        if (!Query("\\", &value, &length) || length < sizeof(platform::VS_FIXEDFILEINFO))
            return std::nullopt;
        platform::VS_FIXEDFILEINFO fixed{};
        std::memcpy(&fixed, value, sizeof fixed);
        return fixed;
    }

private:
    std::vector<char> buffer_;
};

} // namespace versiontest
