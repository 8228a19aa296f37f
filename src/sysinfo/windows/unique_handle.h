#pragma once
// One owned kernel handle, closed by the destructor on every path. The
// system answers a failed open with null (OpenProcess) or with
// INVALID_HANDLE_VALUE (CreateFile, CreateToolhelp32Snapshot); both are the
// empty handle here, so every caller tests one way. The closing function is
// the owner's to give: the ToolHelp backend closes through its table of
// kernel32 functions, which tests replace.

#include "common/windows_api.h"

#include <utility>

namespace sysinfo {

class UniqueHandle {
public:
    using CloseFn = decltype(&::CloseHandle);

    UniqueHandle() = default;
    explicit UniqueHandle(::HANDLE h, CloseFn close = ::CloseHandle)
        : h_(Owned(h)), close_(close) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept
        : h_(std::exchange(other.h_, nullptr)), close_(other.close_) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.h_, nullptr));
            close_ = other.close_;
        }
        return *this;
    }
    ~UniqueHandle() { Reset(); }

    ::HANDLE Get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    // Closes the handle held (if any) and takes `h` in its place.
    void Reset(::HANDLE h = nullptr) {
        if (h_ != nullptr)
            close_(h_);
        h_ = Owned(h);
    }

private:
    static ::HANDLE Owned(::HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }

    ::HANDLE h_ = nullptr;
    CloseFn close_ = ::CloseHandle;
};

} // namespace sysinfo
