#pragma once
// The system-call edge of the /proc reader: owned descriptors, whole-file reads
// into a reused buffer, and errno folded into the few outcomes the callers act on.

#include "common/unique_fd.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace sysinfo::linuxio {

// What went wrong, as far as the process services care.
enum class Error {
    None,
    Gone,   // the process (or the file) no longer exists
    Denied, // it exists, but we may not look or signal
    Other,
};

Error FromErrno(int err);

using common::UniqueFd;

// A growable byte buffer that is never cleared: reads land in it directly, so a
// loop over thousands of processes neither allocates nor zero-fills per file.
class Buffer {
public:
    explicit Buffer(std::size_t initial = 64 * 1024)
        : data_(std::make_unique_for_overwrite<char[]>(initial)), capacity_(initial) {}
    char* Data() { return data_.get(); }
    std::size_t Capacity() const { return capacity_; }
    // Doubles the room, keeping the first `used` bytes.
    void Grow(std::size_t used);

private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_;
};

// openat() with O_CLOEXEC, retried on EINTR; an empty UniqueFd on failure (errno set).
UniqueFd OpenAt(int dirFd, const char* path, int flags);

// Reads the whole file at dirFd/path into buf, replacing its contents. text views
// the bytes in buf (valid until the next read into it). False with errno set.
bool ReadFileAt(int dirFd, const char* path, Buffer& buf, std::string_view& text);

// Like ReadFileAt for files whose content is one line ending in '\n' (stat): a
// read that returns that newline is the whole file, which saves the final read
// that would only report the end.
bool ReadLineFileAt(int dirFd, const char* path, Buffer& buf, std::string_view& text);

// readlinkat() into out, whatever the target's length. False with errno set.
bool ReadLinkAt(int dirFd, const char* path, std::string& out);

// Waits at most `limit` for fd to become readable, as a pidfd does once its
// process has ended (and stays, also while it is a zombie). False when the time
// ran out or the wait failed.
bool WaitReadable(int fd, std::chrono::milliseconds limit);

} // namespace sysinfo::linuxio
