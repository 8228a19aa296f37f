#pragma once
// What the Windows process tests share: where the test programs and their
// child live, a handle that closes itself, and a child process of our own.

#include <string>

#include "common/windows_api.h"

namespace wintest {

// Paths here are UTF-8, the program's narrow encoding on Windows.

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

// A folder of its own under the temporary folder, with the given name (UTF-8)
// and a number that keeps parallel runs apart; removed with everything in it,
// folders included.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name = "drovik");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Ends without a separator.
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "\\" + name; }
    // toolhelp_child.exe copied in under another name (which may go into a
    // folder MakeFolders made); returns its path.
    std::string CopyOfChild(const std::string& name) const;
    // Makes the folders of a relative path ("a\\b") in this one; returns the
    // innermost's path, without a separator at its end.
    std::string MakeFolders(const std::string& relative) const;

private:
    std::string path_;
};

bool FileExists(const std::string& path);

// toolhelp_child.exe (or a copy of it), running and fully loaded once the
// constructor returns. The destructor ends it if it still runs: the one
// process the tests may signal, since they started it.
class Child {
public:
    // With a DLL named, the child loads it before it is taken as running.
    explicit Child(const std::string& program = ChildPath(), const std::string& dll = "");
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
