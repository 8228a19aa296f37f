#include "sysinfo/linux/proc_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace sysinfo::linuxio {

Error FromErrno(int err) {
    switch (err) {
    case 0:
        return Error::None;
    case ENOENT:
    case ESRCH:
        return Error::Gone;
    case EACCES:
    case EPERM:
        return Error::Denied;
    default:
        return Error::Other;
    }
}

UniqueFd OpenAt(int dirFd, const char* path, int flags) {
    int fd;
    do
        fd = ::openat(dirFd, path, flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return UniqueFd(fd);
}

void Buffer::Grow(std::size_t used) {
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
    std::memcpy(bigger.get(), data_.get(), used);
    data_ = std::move(bigger);
    capacity_ *= 2;
}

namespace {

// Reads until the end of the file (or, with untilNewline, until a read ends on a
// newline: the kernel hands out a one-line file in a single read when it fits).
bool ReadAll(int fd, Buffer& buf, bool untilNewline, std::size_t& used) {
    used = 0;
    for (;;) {
        if (used == buf.Capacity())
            buf.Grow(used);
        const ssize_t n = ::read(fd, buf.Data() + used, buf.Capacity() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        used += static_cast<std::size_t>(n);
        if (untilNewline && buf.Data()[used - 1] == '\n')
            return true;
    }
}

bool ReadAt(int dirFd, const char* path, Buffer& buf, std::string_view& text, bool untilNewline) {
    UniqueFd fd = OpenAt(dirFd, path, O_RDONLY);
    if (!fd)
        return false;
    std::size_t used = 0;
    if (!ReadAll(fd.Get(), buf, untilNewline, used))
        return false;
    text = std::string_view(buf.Data(), used);
    return true;
}

} // namespace

bool ReadFileAt(int dirFd, const char* path, Buffer& buf, std::string_view& text) {
    return ReadAt(dirFd, path, buf, text, false);
}

bool ReadLineFileAt(int dirFd, const char* path, Buffer& buf, std::string_view& text) {
    return ReadAt(dirFd, path, buf, text, true);
}

bool ReadLinkAt(int dirFd, const char* path, std::string& out) {
    std::size_t size = 256;
    for (;;) {
        out.resize(size);
        const ssize_t n = ::readlinkat(dirFd, path, out.data(), out.size());
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) < out.size()) {
            out.resize(static_cast<std::size_t>(n));
            return true;
        }
        // A full buffer may mean a cut-off target: try again with more room.
        size *= 2;
        if (size > (1u << 20)) {
            errno = ENAMETOOLONG;
            return false;
        }
    }
}

bool WaitReadable(int fd, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (n > 0)
            return (p.revents & POLLIN) != 0;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

} // namespace sysinfo::linuxio
