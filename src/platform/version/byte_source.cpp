#include "platform/version/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::verinfo {

bool MemorySource::read(std::uint64_t offset, std::span<std::byte> out) {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset)
        return false;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<FileSource> FileSource::open(const char* path, ReadTrace* trace) {
    if (path == nullptr || *path == '\0')
        return std::nullopt;
    // O_NONBLOCK keeps a FIFO from holding the open until a writer appears;
    // the fstat below then turns it away before any read.
    UniqueFd fd(::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return std::nullopt;
    return FileSource(std::move(fd), static_cast<std::uint64_t>(st.st_size), trace);
}

bool FileSource::read(std::uint64_t offset, std::span<std::byte> out) {
    if (offset > size_ || out.size() > size_ - offset)
        return false;
    if (offset < kHeaderPage && out.size() <= kHeaderPage - offset) {
        if (!headerLoaded_) {
            headerLoaded_ = true;
            const auto length =
                static_cast<std::size_t>(std::min<std::uint64_t>(size_, kHeaderPage));
            if (!readDirect(0, std::span(header_).first(length)))
                return false;
            headerLength_ = length;
        }
        if (offset + out.size() > headerLength_)
            return false;
        std::memcpy(out.data(), header_.data() + offset, out.size());
        return true;
    }
    return readDirect(offset, out);
}

bool FileSource::readDirect(std::uint64_t offset, std::span<std::byte> out) {
    if (trace_ != nullptr)
        trace_->emplace_back(offset, out.size());
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd_.get(), out.data() + done, out.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // The file may have shrunk since fstat: running into its end is a failure.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace platform::verinfo
