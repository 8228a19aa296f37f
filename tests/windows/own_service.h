#pragma once
// A service of the tests' own in the prefix's real service manager (Wine runs
// services through its services.exe), for the tests that ask who a process
// belongs to: made, started, and on every path stopped and deleted.

#include "common/windows_api.h"

#include <memory>
#include <optional>
#include <string>

namespace wintest {

class ServiceHandle {
public:
    explicit ServiceHandle(SC_HANDLE h = nullptr) : h_(h) {}
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    ~ServiceHandle();
    SC_HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    SC_HANDLE h_;
};

std::optional<SERVICE_STATUS_PROCESS> StatusOf(SC_HANDLE service);

// Waits for the service to reach `state`; its last status either way.
std::optional<SERVICE_STATUS_PROCESS> AwaitState(SC_HANDLE service, DWORD state);

// owner_service.exe built beside the tests.
std::string OwnerServicePath();

// A program that runs as a service (owner_service.exe, or a copy of it), as
// a demand-start service of its own process under a name no other run takes,
// running once the constructor returns unless Error() says why not. The
// destructor stops and deletes it on every path, a failed assertion's
// included; the process it stops is the one this service started.
class OwnService {
public:
    explicit OwnService(const std::string& program = OwnerServicePath());
    ~OwnService();
    OwnService(const OwnService&) = delete;
    OwnService& operator=(const OwnService&) = delete;

    const std::string& Name() const { return name_; }
    DWORD Pid() const { return pid_; }
    // Why it does not run; "" when it does.
    const std::string& Error() const { return error_; }

private:
    std::string name_;
    ServiceHandle manager_;
    std::unique_ptr<ServiceHandle> service_;
    DWORD pid_ = 0;
    std::string error_;
};

} // namespace wintest
