#pragma once
// A child process of the test's own that sleeps until it is ended: the one
// process a test may end, on either system, and the real process table the
// program then reads.

#include <memory>
#include <string>

namespace testsupport {

class SleepingChild {
public:
    // Running once the constructor returns (its modules loaded); Pid() is 0
    // when it could not be started.
    SleepingChild();
    ~SleepingChild();
    SleepingChild(const SleepingChild&) = delete;
    SleepingChild& operator=(const SleepingChild&) = delete;

    unsigned Pid() const;
    // Waits for the child's end; whether the program's kill ended it (on
    // Windows its exit code 0, the sleeper's own are others; elsewhere SIGKILL).
    bool WaitKilled();
    bool Alive() const;
    // Ends the child as someone else would, and waits for that.
    void End();

    // The name the process list gives the child.
    static std::string Name();
    // Points the process services at the system's real table.
    static void UseRealProcessTable();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace testsupport
