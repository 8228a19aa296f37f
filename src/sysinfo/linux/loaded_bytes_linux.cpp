// The bytes of a file as a process has it loaded, which the console program
// reads a loaded file's kind and version from.

#include "sysinfo/model.h"

#include "sysinfo/procroot.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sysinfo {

bool LoadedBytes::read(std::uint64_t offset, std::span<std::byte> out) {
    if (offset > size_ || out.size() > size_ - offset)
        return false;
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd_.Get(), out.data() + done, out.size() - done,
                                  static_cast<off_t>(base_ + offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Memory that is not mapped answers EIO; a file may have shrunk.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// An image in memory is addressed by 32-bit RVAs from its first byte; what
// lies there is read only as the headers direct.
constexpr std::uint64_t kImageSpan = std::uint64_t{1} << 32;

bool IsDenied(int err) {
    return err == EACCES || err == EPERM;
}

} // namespace

std::optional<LoadedBytes> OpenLoadedFile(const Module& module, std::string& reason) {
    const std::string dir = ProcRoot() + "/" + std::to_string(module.pid);
    bool denied = false;
    // A file is taken only when it is the one mapped: its inode is the
    // mapping's (the device may differ on stacked file systems, as in StateOf).
    const auto openFile = [&](const std::string& path) -> std::optional<LoadedBytes> {
        common::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!fd) {
            denied = denied || IsDenied(errno);
            return std::nullopt;
        }
        struct stat st {};
        if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != module.file.index)
            return std::nullopt;
        return LoadedBytes(std::move(fd), 0, static_cast<std::uint64_t>(st.st_size),
                           LoadedBytes::Layout::File);
    };
    if (module.state == FileState::Current && !module.path.empty()) {
        if (auto bytes = openFile(module.path))
            return bytes;
        // The path as the process sees it, in its own root (a container's).
        if (auto bytes = openFile(dir + "/root" + module.path))
            return bytes;
    }
    if (module.mapping.end > module.mapping.start) {
        char name[48];
        std::snprintf(name, sizeof name, "/map_files/%llx-%llx",
                      static_cast<unsigned long long>(module.mapping.start),
                      static_cast<unsigned long long>(module.mapping.end));
        if (auto bytes = openFile(dir + name))
            return bytes;
    }
    if (module.mapping.base) {
        common::UniqueFd fd(::open((dir + "/mem").c_str(), O_RDONLY | O_CLOEXEC));
        if (fd) {
            LoadedBytes bytes(std::move(fd), *module.mapping.base, kImageSpan,
                              LoadedBytes::Layout::Image);
            std::array<std::byte, 2> first;
            if (bytes.read(0, first))
                return bytes;
            denied = denied || IsDenied(errno);
        } else {
            denied = denied || IsDenied(errno);
        }
    }
    reason = denied ? "permission denied" : "the process's copy is not there";
    return std::nullopt;
}

} // namespace sysinfo
