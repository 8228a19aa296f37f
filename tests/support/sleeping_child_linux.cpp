/*
 * Starts a sleep process and tracks it through waitpid, which can collect a child's status only
 * once. WaitSignal records a successful wait in reaped, and Alive and the destructor check that
 * flag before they use the pid again.
 */
#include "support/sleeping_child.h"

#include "sysinfo/procroot.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

struct SleepingChild::State {
    pid_t pid = -1;
    bool reaped = false;

    // The signal that ended the child, or 0.
    int WaitSignal() {
        // A failed wait gives -1, which matches no signal, so WaitKilled then answers false.
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        reaped = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
};

SleepingChild::SleepingChild() : state_(std::make_unique<State>()) {
    // Left alone, the child exits normally after 300 seconds; WaitSignal then gives 0, not
    // SIGKILL.
    char arg0[] = "sleep", arg1[] = "300";
    char* argv[] = {arg0, arg1, nullptr};
    if (posix_spawnp(&state_->pid, "sleep", nullptr, nullptr, argv, environ) != 0)
        state_->pid = -1;
}

SleepingChild::~SleepingChild() {
    if (state_->pid > 0 && !state_->reaped) {
        ::kill(state_->pid, SIGKILL);
        waitpid(state_->pid, nullptr, 0);
    }
}

unsigned SleepingChild::Pid() const {
    return state_->pid > 0 ? static_cast<unsigned>(state_->pid) : 0;
}

bool SleepingChild::WaitKilled() {
    return state_->WaitSignal() == SIGKILL;
}

bool SleepingChild::Alive() const {
    return !state_->reaped && waitpid(state_->pid, nullptr, WNOHANG) == 0;
}

void SleepingChild::End() {
    ::kill(state_->pid, SIGKILL);
    state_->WaitSignal();
}

std::string SleepingChild::Name() {
    return "sleep";
}

void SleepingChild::UseRealProcessTable() {
    sysinfo::SetProcRoot("/proc");
}

} // namespace testsupport
