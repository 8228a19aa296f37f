#include "platform/version/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#ifdef _WIN32
// The C runtime's descriptors, opened by wide name: paths are UTF-8 here, as
// everywhere in the program on Windows, and the descriptor fits the same
// UniqueFd.
#include "common/wide_text.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform::verinfo {
namespace {

#ifdef _WIN32
int OpenForReading(const char* path) {
    // No inheritance by child processes; binary, or the runtime would turn
    // CR LF pairs into LF and a 1A byte into the end of the file.
    return ::_wopen(common::WideFromUtf8(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

// Fails with errno set, or with errno 0 for what is no regular file.
std::optional<std::uint64_t> RegularFileSize(int fd) {
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0)
        return std::nullopt;
    if ((st.st_mode & _S_IFMT) != _S_IFREG || st.st_size < 0) {
        errno = 0;
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

// A positioned read: the descriptor belongs to one FileSource, which reads
// from one thread at a time, so seeking first cannot race with another read.
long long ReadAt(int fd, void* buffer, std::size_t length, std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
        ::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0)
        return -1;
    // _read counts in unsigned int and answers in int.
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(length, INT_MAX));
    return ::_read(fd, buffer, chunk);
}
#else
int OpenForReading(const char* path) {
    // O_NONBLOCK keeps a FIFO from holding the open until a writer appears;
    // the fstat below then turns it away before any read.
    return ::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// Fails with errno set, or with errno 0 for what is no regular file.
std::optional<std::uint64_t> RegularFileSize(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode) || st.st_size < 0) {
        errno = 0;
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

long long ReadAt(int fd, void* buffer, std::size_t length, std::uint64_t offset) {
    return ::pread(fd, buffer, length, static_cast<off_t>(offset));
}
#endif

thread_local FileFailure t_lastFailure;

void Fail(FileFailure::Kind kind, int error) {
    t_lastFailure = FileFailure{kind, error};
}

} // namespace

FileFailure lastFileFailure() {
    return t_lastFailure;
}

bool MemorySource::read(std::uint64_t offset, std::span<std::byte> out) {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset)
        return false;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
}

std::optional<FileSource> FileSource::open(const char* path, ReadTrace* trace) {
    t_lastFailure = {};
    if (path == nullptr || *path == '\0') {
        Fail(FileFailure::Kind::Open, ENOENT);
        return std::nullopt;
    }
    common::UniqueFd fd(OpenForReading(path));
    if (!fd) {
        Fail(FileFailure::Kind::Open, errno);
        return std::nullopt;
    }
    const auto size = RegularFileSize(fd.Get());
    if (!size) {
        Fail(errno == 0 ? FileFailure::Kind::NotRegular : FileFailure::Kind::Open, errno);
        return std::nullopt;
    }
    // The kernel gives some files no size (/proc/self/mem): the walk finds
    // nothing in them without a read, so one byte says whether they can be
    // read at all.
    if (*size == 0) {
        std::byte probe{};
        long long n = 0;
        while ((n = ReadAt(fd.Get(), &probe, 1, 0)) < 0 && errno == EINTR) {
        }
        if (n < 0)
            Fail(FileFailure::Kind::Read, errno);
    }
    return FileSource(std::move(fd), *size, trace);
}

// Every call is one trip to the kernel (more only when it answers short), and
// the trace records it: the walk asks for each range once.
bool FileSource::read(std::uint64_t offset, std::span<std::byte> out) {
    if (offset > size_ || out.size() > size_ - offset)
        return false;
    if (trace_ != nullptr)
        trace_->emplace_back(offset, out.size());
    std::size_t done = 0;
    while (done < out.size()) {
        const long long n = ReadAt(fd_.Get(), out.data() + done, out.size() - done, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        // The file may have shrunk since fstat: running into its end is a failure.
        if (n <= 0) {
            Fail(FileFailure::Kind::Read, n < 0 ? errno : 0);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace platform::verinfo
