// The bytes pass as they are: the terminal decodes them by its locale.

#include "cli/console.h"

#include "common/unique_fd.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

std::vector<std::string> CommandLine(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool Write(Stream stream, std::string_view text, std::string& error) {
    std::FILE* file = stream == Stream::Out ? stdout : stderr;
    errno = 0;
    // A full disk or a closed pipe shows only at the flush, when the buffer
    // is handed on.
    const bool whole = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fflush(file) == 0 && whole)
        return true;
    error = errno != 0 ? std::strerror(errno) : "write error";
    return false;
}

namespace {

// The folder part of path with its slash, "" for a name alone.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string TemporaryBeside(const std::string& path) {
    const std::string folder = FolderOf(path);
    return folder + "." + path.substr(folder.size()) + ".tmp-" + std::to_string(::getpid());
}

bool WriteWholeFile(const std::string& path, std::string_view text, std::string& error) {
    const std::string temporary = TemporaryBeside(path);
    const auto open = [&temporary] {
        return common::UniqueFd(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    };
    common::UniqueFd fd = open();
    // One left by a run of the same PID that did not finish is ours to drop;
    // O_EXCL still refuses whatever takes its place meanwhile.
    if (!fd && errno == EEXIST && ::unlink(temporary.c_str()) == 0)
        fd = open();
    if (!fd) {
        error = std::strerror(errno);
        return false;
    }
    // The mode a collector running as another user needs, whatever the umask.
    bool ok = ::fchmod(fd.Get(), 0644) == 0 && WriteAll(fd.Get(), text) && ::fsync(fd.Get()) == 0;
    ok = ok && ::close(fd.Release()) == 0;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int failure = errno;
        fd.Reset();
        ::unlink(temporary.c_str());
        error = std::strerror(failure != 0 ? failure : EIO);
        return false;
    }
    // The rename itself lasts through a crash once the folder is on the disk.
    const std::string folder = FolderOf(path);
    if (const common::UniqueFd dir(
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        dir)
        ::fsync(dir.Get());
    return true;
}

} // namespace cli
