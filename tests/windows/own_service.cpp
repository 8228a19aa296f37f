/*
 * Registers a program as a temporary service, starts it and waits until it runs, then stops and
 * deletes it. The constructor goes from manager to service to start to AwaitState, which polls
 * StatusOf; the first step that fails leaves its reason in error_ and ends the sequence with pid_
 * still 0. The destructor works through the same service handle.
 */
#include "own_service.h"

#include "child_process.h"
#include "common/wide_text.h"

#include <chrono>
#include <thread>

namespace wintest {

using common::WideFromUtf8;

ServiceHandle::~ServiceHandle() {
    if (h_ != nullptr)
        ::CloseServiceHandle(h_);
}

std::optional<SERVICE_STATUS_PROCESS> StatusOf(SC_HANDLE service) {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                sizeof status, &needed))
        return std::nullopt;
    return status;
}

std::optional<SERVICE_STATUS_PROCESS> AwaitState(SC_HANDLE service, DWORD state) {
    // Under the 32-bit Wine, which runs through QEMU, a start takes seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::optional<SERVICE_STATUS_PROCESS> status;
    // Ends on the wanted state, a failed query or the deadline, so callers must compare the state
    // themselves: a service still starting after 60 seconds also comes back with a value.
    while ((status = StatusOf(service)) && status->dwCurrentState != state &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return status;
}

std::string OwnerServicePath() {
    return ProgramFolder() + "owner_service.exe";
}

OwnService::OwnService(const std::string& program)
    : name_("DrovikTest" + std::to_string(::GetCurrentProcessId())),
      manager_(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE)) {
    if (!manager_) {
        error_ = "OpenSCManagerW: error " + std::to_string(::GetLastError());
        return;
    }
    const std::wstring name = WideFromUtf8(name_);
    // Quoted so that a path with spaces is taken as one program name, not cut at a space.
    const std::wstring command = L"\"" + WideFromUtf8(program) + L"\"";
    service_ = std::make_unique<ServiceHandle>(::CreateServiceW(
        manager_.get(), name.c_str(), name.c_str(),
        SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE, SERVICE_WIN32_OWN_PROCESS,
        SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr,
        nullptr, nullptr));
    if (!*service_) {
        error_ = "CreateServiceW: error " + std::to_string(::GetLastError());
        return;
    }
    if (!::StartServiceW(service_->get(), 0, nullptr)) {
        error_ = "StartServiceW: error " + std::to_string(::GetLastError());
        return;
    }
    const auto status = AwaitState(service_->get(), SERVICE_RUNNING);
    if (!status || status->dwCurrentState != SERVICE_RUNNING) {
        error_ = "the service did not come to run (state " +
                 (status ? std::to_string(status->dwCurrentState) : std::string("unknown")) + ")";
        return;
    }
    pid_ = status->dwProcessId;
}

OwnService::~OwnService() {
    // Without a created service there is nothing to undo.
    if (!service_ || !*service_)
        return;
    SERVICE_STATUS status{};
    // A service that is not running refuses the stop, so the wait is skipped and it is still
    // deleted. The deletion completes once it has stopped and its open handles are closed, ours by
    // the members' destructors.
    if (::ControlService(service_->get(), SERVICE_CONTROL_STOP, &status))
        AwaitState(service_->get(), SERVICE_STOPPED);
    ::DeleteService(service_->get());
}

} // namespace wintest
