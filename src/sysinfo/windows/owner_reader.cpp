// Who a process belongs to on Windows: the services it hosts. One question
// to the service manager lists every running service with the process that
// hosts it, so all processes are answered at once. An ordinary user may
// enumerate services (SC_MANAGER_ENUMERATE_SERVICE is granted to every
// authenticated user) where the processes that host them are often closed to
// it; a service whose status the user may not query is left out of the list
// by the system, and so is not named.

#include "sysinfo/model.h"

#include "common/wide_text.h"

// After our headers on purpose: <windows.h> defines names the model uses.
#include "sysinfo/windows/service_functions.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace sysinfo {
namespace {

const ServiceFunctions& Advapi32() {
    static const ServiceFunctions functions{::OpenSCManagerW, ::EnumServicesStatusExW,
                                            ::CloseServiceHandle};
    return functions;
}

std::atomic<const ServiceFunctions*> replaced{nullptr};

const ServiceFunctions& Services() {
    const ServiceFunctions* functions = replaced.load(std::memory_order_acquire);
    return functions != nullptr ? *functions : Advapi32();
}

class ManagerHandle {
public:
    ManagerHandle(::SC_HANDLE handle, decltype(&::CloseServiceHandle) close)
        : handle_(handle), close_(close) {}
    ManagerHandle(const ManagerHandle&) = delete;
    ManagerHandle& operator=(const ManagerHandle&) = delete;
    ~ManagerHandle() {
        if (handle_ != nullptr)
            close_(handle_);
    }
    ::SC_HANDLE Get() const { return handle_; }

private:
    ::SC_HANDLE handle_;
    decltype(&::CloseServiceHandle) close_;
};

// The system documents 256 KB as the most one call fills (64 KB before
// Vista); most machines' services fit in a first page of 64 KB.
constexpr ::DWORD kFirstPage = 64 * 1024;
constexpr ::DWORD kLargestPage = 256 * 1024;
// The records hold pointers and DWORDs; a page of 8-byte words aligns them
// on both widths, and its room is always whole words.
using Word = std::uint64_t;
constexpr ::DWORD kWord = sizeof(Word);

} // namespace

void SetServiceFunctions(const ServiceFunctions* functions) {
    replaced.store(functions, std::memory_order_release);
}

std::map<DWORD, Owner> ReadOwners(std::span<const Process> processes) {
    std::map<DWORD, std::set<std::string>> hosted;
    for (const Process& process : processes)
        hosted.try_emplace(process.pid);
    std::map<DWORD, Owner> owners;
    if (hosted.empty())
        return owners;

    const ServiceFunctions& system = Services();
    const ManagerHandle manager(
        system.openManager(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE), system.close);
    if (manager.Get() == nullptr)
        return owners;

    // The records' names point into the page.
    ::DWORD room = kFirstPage;
    std::vector<Word> page(room / kWord);
    ::DWORD resume = 0;
    for (;;) {
        const ::DWORD from = resume;
        ::DWORD needed = 0;
        ::DWORD count = 0;
        const ::BOOL done = system.enumerate(
            manager.Get(), SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_ACTIVE,
            reinterpret_cast<::BYTE*>(page.data()), room, &needed, &count, &resume, nullptr);
        if (!done && ::GetLastError() != ERROR_MORE_DATA)
            break; // what the pages before told stands
        const auto* services = reinterpret_cast<const ::ENUM_SERVICE_STATUS_PROCESSW*>(page.data());
        for (::DWORD i = 0; i < count; ++i) {
            const ::DWORD pid = services[i].ServiceStatusProcess.dwProcessId;
            // A service that is starting or stopping may have no process yet.
            if (pid == 0 || services[i].lpServiceName == nullptr)
                continue;
            if (const auto found = hosted.find(pid); found != hosted.end())
                found->second.insert(common::Utf8FromWide(services[i].lpServiceName));
        }
        if (done)
            break;
        const bool onwards = count > 0 && resume != from;
        if (needed > room && room < kLargestPage) {
            // The system tells the room the rest would take, which may be
            // more than one call fills: the page grows up to that most.
            room = (std::min(kLargestPage, needed) + kWord - 1) / kWord * kWord;
            page.assign(room / kWord, 0);
            if (!onwards)
                resume = from;
            continue;
        }
        // Nothing given, or the same page again, with no more room to give:
        // asking once more would not end.
        if (!onwards)
            break;
    }

    for (auto& [pid, names] : hosted) {
        if (names.empty())
            continue;
        std::string unit;
        for (const std::string& name : names) {
            if (!unit.empty())
                unit += ',';
            unit += name;
        }
        owners.emplace(pid, Owner{std::move(unit), {}});
    }
    return owners;
}

} // namespace sysinfo
