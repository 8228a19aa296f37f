#pragma once
// A fork of the test program for tests on real processes: it runs prepare()
// (start threads, map a file) and then waits to be killed; the constructor
// returns once prepare() is done. Ended and reaped when the object goes,
// unless the test reaped it. Linux only.

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class ForkedChild {
public:
    explicit ForkedChild(const std::function<bool()>& prepare) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const char ok = prepare() ? 1 : 0;
            (void)!::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char ok = 0;
        if (pid_ > 0 && (::read(ready[0], &ok, 1) != 1 || !ok)) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
        ::close(ready[0]);
    }
    ~ForkedChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    // -1 when the fork or prepare() failed.
    pid_t Pid() const { return pid_; }

    // The wait status.
    int Reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
};

// A child's preparation that maps a file as code, as the loader maps a
// library: the child then holds it whatever becomes of its path.
inline std::function<bool()> MapAsCode(const std::string& path) {
    return [path] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        void* at = ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
        ::close(fd);
        return at != MAP_FAILED;
    };
}

} // namespace testsupport
