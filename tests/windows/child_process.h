#pragma once
// What the Windows process tests share: where the test programs and their
// child live, a handle that closes itself, and a child process of our own.

#include <string>

#include "common/windows_api.h"

namespace wintest {

// The folder of the running test program, ending in "\".
std::string ProgramFolder();

// toolhelp_child.exe, built beside the tests.
std::string ChildPath();

class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE h) : h_(h) {}
    UniqueHandle(UniqueHandle&& other) noexcept : h_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept;
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return h_; }
    HANDLE release();
    void reset();
    explicit operator bool() const { return h_ != nullptr; }

private:
    HANDLE h_ = nullptr;
};

// toolhelp_child.exe, running and fully loaded once the constructor returns.
// The destructor ends it if it still runs: the one process the tests may
// signal, since they started it.
class Child {
public:
    Child();
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    DWORD Id() const { return id_; }
    HANDLE Process() const { return process_.get(); }
    // Forgets the process handle, for tests that check what a snapshot shows
    // once nobody holds the ended process open any more.
    void Release() { process_.reset(); }

private:
    UniqueHandle process_;
    DWORD id_ = 0;
};

} // namespace wintest
