#include "spawn.h"

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace benchsupport {

IdleChildren::IdleChildren(int count) {
    const pid_t parent = ::getpid();
    reaper_.pids.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid < 0)
            throw std::system_error(errno, std::generic_category(), "fork");
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) // the parent died before prctl took effect
                ::_exit(1);
            for (;;)
                ::pause();
        }
        reaper_.pids.push_back(pid);
    }
}

IdleChildren::Reaper::~Reaper() {
    // Signal all first, then wait: the kernel tears them down in parallel.
    for (pid_t pid : pids)
        ::kill(pid, SIGKILL);
    for (pid_t pid : pids)
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
}

} // namespace benchsupport
