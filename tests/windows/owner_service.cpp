// A service of the tests' own, for the owner test: it runs until the service
// manager stops it, and does nothing else. Started by the service manager
// only; run by hand it says so and ends.

#include "common/windows_api.h"

#include <cstdio>

namespace {

SERVICE_STATUS_HANDLE status_handle = nullptr;
HANDLE stop_event = nullptr;

void Report(DWORD state) {
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 5000;
    ::SetServiceStatus(status_handle, &status);
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*) {
    if (control == SERVICE_CONTROL_STOP) {
        Report(SERVICE_STOP_PENDING);
        ::SetEvent(stop_event);
        return NO_ERROR;
    }
    return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI ServiceMain(DWORD, wchar_t** arguments) {
    stop_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    status_handle = ::RegisterServiceCtrlHandlerExW(arguments[0], Control, nullptr);
    if (status_handle == nullptr || stop_event == nullptr)
        return;
    Report(SERVICE_RUNNING);
    ::WaitForSingleObject(stop_event, INFINITE);
    Report(SERVICE_STOPPED);
}

} // namespace

int main() {
    // An own-process service's name in the table is not looked at.
    wchar_t name[] = L"";
    const SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
    if (!::StartServiceCtrlDispatcherW(table)) {
        std::fprintf(stderr, "owner_service: not started as a service (error %lu)\n",
                     static_cast<unsigned long>(::GetLastError()));
        return 1;
    }
    return 0;
}
