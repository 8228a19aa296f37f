// Who a process belongs to on Windows: the services it hosts. A service of
// our own, made in the prefix's service manager (Wine runs services through
// its services.exe), is named for its process and for no other; a stand-in
// service manager serves chosen pages through the reader's own paging. The
// one process signalled is the service's, through its own manager.

#include "sysinfo/model.h"

#include "own_service.h"

// After our headers on purpose: <windows.h> defines names the model uses.
#include "sysinfo/windows/service_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace sysinfo {
// For the failures' messages.
void PrintTo(const Owner& owner, std::ostream* out) {
    *out << "{unit \"" << owner.unit << "\", container \"" << owner.container << "\"}";
}
} // namespace sysinfo

namespace {

std::vector<std::string> Names(const std::string& unit) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at <= unit.size();) {
        const std::size_t comma = std::min(unit.find(',', at), unit.size());
        names.push_back(unit.substr(at, comma - at));
        at = comma + 1;
    }
    return names;
}

TEST(owners_windows, ServiceOfOurOwnIsNamedForItsProcessAlone) {
    const wintest::OwnService service;
    ASSERT_EQ(service.Error(), "");
    ASSERT_NE(service.Pid(), 0u);

    const auto processes = sysinfo::ReadProcesses();
    ASSERT_TRUE(processes);
    ASSERT_TRUE(std::any_of(processes->begin(), processes->end(),
                            [&](const sysinfo::Process& p) { return p.pid == service.Pid(); }))
        << "the service's process " << service.Pid() << " is not listed";
    const std::map<sysinfo::DWORD, sysinfo::Owner> owners = sysinfo::ReadOwners(*processes);

    const auto own = owners.find(service.Pid());
    ASSERT_NE(own, owners.end()) << "no owner for the service's process " << service.Pid();
    EXPECT_EQ(own->second, (sysinfo::Owner{service.Name(), ""}));
    for (const auto& [pid, owner] : owners) {
        EXPECT_EQ(owner.container, "") << pid;
        const std::vector<std::string> names = Names(owner.unit);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << pid << ": " << owner.unit;
        if (pid != service.Pid()) {
            EXPECT_EQ(std::count(names.begin(), names.end(), service.Name()), 0)
                << pid << " is named for our service: " << owner.unit;
        }
    }

    // Asked for other processes only, the service's is not answered.
    std::vector<sysinfo::Process> others;
    for (const sysinfo::Process& p : *processes)
        if (p.pid != service.Pid())
            others.push_back(p);
    EXPECT_EQ(sysinfo::ReadOwners(others).count(service.Pid()), 0u);
}

// ---- A stand-in service manager, serving its services in pages.

struct Service {
    std::wstring name;
    DWORD pid;
};

struct Manager {
    bool opens = true;
    DWORD failure = 0; // an error every enumeration gives, 0 for none
    // A manager that gives nothing and asks for this much room every time.
    DWORD asksForEver = 0;
    // A manager that gives all or nothing, never a part with a resume point,
    // as Wine 8.0's does.
    bool wholeOnly = false;
    std::vector<Service> services;

    int opened = 0;
    int closed = 0;
    int calls = 0;
    DWORD largestRoom = 0;
    bool askedRight = true; // every question took the access and the kinds the reader must ask
};
Manager* manager = nullptr;
SC_HANDLE const kHandle = reinterpret_cast<SC_HANDLE>(std::uintptr_t{0x5c});

SC_HANDLE WINAPI FakeOpen(const wchar_t* machine, const wchar_t* database, DWORD access) {
    manager->askedRight &=
        machine == nullptr && database == nullptr && access == SC_MANAGER_ENUMERATE_SERVICE;
    if (!manager->opens) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    ++manager->opened;
    return kHandle;
}

BOOL WINAPI FakeClose(SC_HANDLE handle) {
    manager->closed += handle == kHandle;
    return TRUE;
}

std::size_t RecordRoom(const Service& s) {
    // The name twice (service and display name), each with its terminator.
    return sizeof(ENUM_SERVICE_STATUS_PROCESSW) + 2 * (s.name.size() + 1) * sizeof(wchar_t);
}

// As the system documents it: records from the resume point while they fit
// (never more than 256 KB), their names packed at the page's end; when not
// all fit, ERROR_MORE_DATA with the room the rest takes and where to resume.
BOOL WINAPI FakeEnumerate(SC_HANDLE handle, SC_ENUM_TYPE level, DWORD kinds, DWORD states,
                          BYTE* page, DWORD room, DWORD* needed, DWORD* count, DWORD* resume,
                          const wchar_t* group) {
    Manager& m = *manager;
    // A reader that asks without end is ended here; the count of calls tells.
    if (++m.calls > 100) {
        *count = 0;
        *needed = 0;
        return TRUE;
    }
    m.largestRoom = std::max(m.largestRoom, room);
    m.askedRight &= handle == kHandle && level == SC_ENUM_PROCESS_INFO && kinds == SERVICE_WIN32 &&
                    states == SERVICE_ACTIVE && group == nullptr && resume != nullptr;
    if (m.failure != 0) {
        ::SetLastError(m.failure);
        return FALSE;
    }
    if (m.asksForEver != 0) {
        *count = 0;
        *needed = m.asksForEver;
        ::SetLastError(ERROR_MORE_DATA);
        return FALSE;
    }
    const std::size_t first = *resume;
    const std::size_t usable = std::min<std::size_t>(room, 256 * 1024);
    std::size_t fit = 0, used = 0;
    while (first + fit < m.services.size() && used + RecordRoom(m.services[first + fit]) <= usable)
        used += RecordRoom(m.services[first + fit++]);
    if (m.wholeOnly && first + fit < m.services.size())
        fit = 0;
    auto* records = reinterpret_cast<ENUM_SERVICE_STATUS_PROCESSW*>(page);
    auto* text = reinterpret_cast<wchar_t*>(page + room);
    for (std::size_t i = 0; i < fit; ++i) {
        const Service& s = m.services[first + i];
        ENUM_SERVICE_STATUS_PROCESSW record{};
        for (wchar_t** field : {&record.lpDisplayName, &record.lpServiceName}) {
            text -= s.name.size() + 1;
            std::memcpy(text, s.name.c_str(), (s.name.size() + 1) * sizeof(wchar_t));
            *field = text;
        }
        record.ServiceStatusProcess.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        record.ServiceStatusProcess.dwCurrentState = SERVICE_RUNNING;
        record.ServiceStatusProcess.dwProcessId = s.pid;
        records[i] = record;
    }
    *count = static_cast<DWORD>(fit);
    if (first + fit == m.services.size()) {
        *needed = 0;
        *resume = 0;
        return TRUE;
    }
    std::size_t rest = 0;
    for (std::size_t i = first + fit; i < m.services.size(); ++i)
        rest += RecordRoom(m.services[i]);
    *needed = static_cast<DWORD>(rest);
    *resume = static_cast<DWORD>(first + fit);
    ::SetLastError(ERROR_MORE_DATA);
    return FALSE;
}

class StandInManager {
public:
    explicit StandInManager(Manager& m) {
        manager = &m;
        sysinfo::SetServiceFunctions(&functions_);
    }
    ~StandInManager() {
        sysinfo::SetServiceFunctions(nullptr);
        manager = nullptr;
    }
    StandInManager(const StandInManager&) = delete;
    StandInManager& operator=(const StandInManager&) = delete;

private:
    const sysinfo::ServiceFunctions functions_{FakeOpen, FakeEnumerate, FakeClose};
};

std::vector<sysinfo::Process> ProcessesOf(std::initializer_list<DWORD> pids) {
    std::vector<sysinfo::Process> processes;
    for (const DWORD pid : pids) {
        sysinfo::Process p;
        p.pid = pid;
        processes.push_back(p);
    }
    return processes;
}

TEST(owners_windows, HostsNameTheirServicesSortedOnceEach) {
    Manager m;
    // 700 hosts several, given out of order and one name twice; a starting
    // service has no process yet; 900 is not asked about.
    m.services = {{L"wuauserv", 700}, {L"Dnscache", 700}, {L"BITS", 700}, {L"Dnscache", 700},
                  {L"Spooler", 12}, {L"Starting", 0}, {L"Elsewhere", 900},
                  {L"서비스-υπηρεσία", 44}};
    const StandInManager standIn(m);
    const auto owners = sysinfo::ReadOwners(ProcessesOf({700, 12, 44, 0, 31}));
    const std::map<sysinfo::DWORD, sysinfo::Owner> expected = {
        {700, {"BITS,Dnscache,wuauserv", ""}},
        {12, {"Spooler", ""}},
        {44, {"서비스-υπηρεσία", ""}},
    };
    EXPECT_EQ(owners, expected);
    EXPECT_TRUE(m.askedRight);
    EXPECT_EQ(m.opened, 1);
    EXPECT_EQ(m.closed, 1);
}

TEST(owners_windows, EveryPageIsRead) {
    // Names long enough that the services need more than the first page, and
    // (for the many) more than the most one call fills.
    struct Case {
        const char* what;
        std::size_t services;
        bool wholeOnly;
    } const cases[] = {
        {"fits the first page", 20, false},
        {"past the first page", 600, false},
        {"past the most one call fills", 3000, false},
        {"all or nothing, past the first page", 600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Manager m;
        m.wholeOnly = c.wholeOnly;
        std::vector<sysinfo::Process> processes;
        for (std::size_t i = 0; i < c.services; ++i) {
            m.services.push_back({L"DrovikPagedService-" + std::to_wstring(100000 + i) +
                                      std::wstring(40, L'x'),
                                  static_cast<DWORD>(4 * (i + 1))});
            processes.push_back(ProcessesOf({static_cast<DWORD>(4 * (i + 1))})[0]);
        }
        const StandInManager standIn(m);
        const auto owners = sysinfo::ReadOwners(processes);
        EXPECT_EQ(owners.size(), c.services);
        EXPECT_EQ(owners.count(4), 1u);
        EXPECT_EQ(owners.count(static_cast<DWORD>(4 * c.services)), 1u);
        EXPECT_LE(m.largestRoom, 256u * 1024u);
        EXPECT_TRUE(m.askedRight);
        EXPECT_EQ(m.closed, m.opened);
    }
}

TEST(owners_windows, ManagerThatDoesNotAnswerGivesNoOwners) {
    struct Case {
        const char* what;
        bool opens;
        DWORD failure;
        DWORD asksForEver;
    } const cases[] = {
        {"manager not opened", false, 0, 0},
        {"enumeration refused", true, ERROR_ACCESS_DENIED, 0},
        // Each must end rather than ask again without end.
        {"ever more room asked", true, 0, 0xFFFFFFFF},
        {"no more room asked", true, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Manager m;
        m.opens = c.opens;
        m.failure = c.failure;
        m.asksForEver = c.asksForEver;
        m.services = {{L"Spooler", 12}};
        const StandInManager standIn(m);
        EXPECT_TRUE(sysinfo::ReadOwners(ProcessesOf({12})).empty());
        EXPECT_EQ(m.closed, m.opened);
        EXPECT_LE(m.calls, 4);
    }
}

} // namespace
