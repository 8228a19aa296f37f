#include "child_process.h"

#include <stdexcept>
#include <utility>

namespace wintest {

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        throw std::runtime_error("cannot find the test program's own path");
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string ChildPath() {
    return ProgramFolder() + "toolhelp_child.exe";
}

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
        reset();
        h_ = other.release();
    }
    return *this;
}

HANDLE UniqueHandle::release() {
    return std::exchange(h_, nullptr);
}

void UniqueHandle::reset() {
    if (h_ != nullptr)
        ::CloseHandle(std::exchange(h_, nullptr));
}

Child::Child() {
    // Named after our own process, so parallel test programs never share it.
    const std::string event = "drovik-toolhelp-child-" + std::to_string(::GetCurrentProcessId()) +
                              "-" + std::to_string(::GetTickCount64());
    UniqueHandle ready(::CreateEventA(nullptr, TRUE, FALSE, event.c_str()));
    if (!ready)
        throw std::runtime_error("CreateEventA failed");

    std::string commandLine = "\"" + ChildPath() + "\" --ready " + event;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info))
        throw std::runtime_error("cannot start " + ChildPath());
    ::CloseHandle(info.hThread);
    process_ = UniqueHandle(info.hProcess);
    id_ = info.dwProcessId;

    const HANDLE waitFor[] = {ready.get(), process_.get()};
    if (::WaitForMultipleObjects(2, waitFor, FALSE, 30 * 1000) != WAIT_OBJECT_0) {
        // The destructor does not run for a constructor that throws.
        ::TerminateProcess(process_.get(), 1);
        throw std::runtime_error("the child did not come up");
    }
}

Child::~Child() {
    if (process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 10 * 1000);
    }
}

} // namespace wintest
