#pragma once
// The advapi32 functions that tell which services a process hosts, as one
// table. Tests put a table of their own in place, to serve chosen pages of
// services through the reader's own paging; the program always asks the real
// service manager.
// Include after sysinfo/model.h: <windows.h> defines some of its names as
// macros.

#include "common/windows_api.h"

namespace sysinfo {

// The types are the ones the system declares, calling convention included,
// so that a test's stand-in has that very type.
struct ServiceFunctions {
    decltype(&::OpenSCManagerW) openManager = nullptr;
    decltype(&::EnumServicesStatusExW) enumerate = nullptr;
    decltype(&::CloseServiceHandle) close = nullptr;
};

// Every question to the service manager from now on goes to `functions`
// (which must outlive its use); nullptr puts the real advapi32 back.
void SetServiceFunctions(const ServiceFunctions* functions);

} // namespace sysinfo
