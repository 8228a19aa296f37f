// The sleeper is sleep.exe, built beside the test program.

#include "support/sleeping_child.h"

#include "windows/child_process.h"

namespace testsupport {

struct SleepingChild::State {
    wintest::Child child{wintest::ProgramFolder() + "sleep.exe"};
};

SleepingChild::SleepingChild() : state_(std::make_unique<State>()) {}

SleepingChild::~SleepingChild() = default;

unsigned SleepingChild::Pid() const {
    return state_->child.Id();
}

bool SleepingChild::WaitKilled() {
    DWORD code = 1;
    return ::WaitForSingleObject(state_->child.Process(), 10 * 1000) == WAIT_OBJECT_0 &&
           ::GetExitCodeProcess(state_->child.Process(), &code) && code == 0;
}

bool SleepingChild::Alive() const {
    return ::WaitForSingleObject(state_->child.Process(), 0) == WAIT_TIMEOUT;
}

void SleepingChild::End() {
    ::TerminateProcess(state_->child.Process(), 9);
    ::WaitForSingleObject(state_->child.Process(), 10 * 1000);
}

std::string SleepingChild::Name() {
    return "sleep.exe";
}

void SleepingChild::UseRealProcessTable() {
    // ToolHelp reads the system's table unless a test gives it a fake one.
}

} // namespace testsupport
