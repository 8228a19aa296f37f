#pragma once
// Idle child processes for benchmarks that need a crowded process table.

#include <sys/types.h>
#include <vector>

namespace benchsupport {

// `count` forks of this program, each waiting in pause(). The destructor kills and
// reaps them all, also when construction fails halfway; should this process die
// first, the kernel kills them (parent-death signal), so none is left behind.
class IdleChildren {
public:
    explicit IdleChildren(int count = 5000);
    IdleChildren(const IdleChildren&) = delete;
    IdleChildren& operator=(const IdleChildren&) = delete;

    const std::vector<pid_t>& Pids() const { return reaper_.pids; }

private:
    struct Reaper {
        std::vector<pid_t> pids;
        Reaper() = default;
        Reaper(const Reaper&) = delete;
        Reaper& operator=(const Reaper&) = delete;
        ~Reaper();
    };
    Reaper reaper_;
};

} // namespace benchsupport
