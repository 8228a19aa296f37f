#pragma once
// Fake process tables for tests. On Linux a temporary folder laid out like
// /proc (one folder per PID with stat, maps, cgroup and an exe link) that the process
// services read after Use() (sysinfo::SetProcRoot(proc.Root())). On Windows a
// table of wide ToolHelp records that the backend reads through its kernel32
// seam after Use(), so its own conversion of the records runs too. The table is
// removed, and the services pointed back at the system, when the FakeProc goes
// away.
//
//     testsupport::FakeProc proc;
//     proc.AddProcess({.pid = 42, .ppid = 1, .comm = "editor", .threads = 3,
//                      .exe = testsupport::NativePath("/usr/bin/editor")});
//     proc.Use();

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A path written the POSIX way ("/usr/bin/alpha") as the platform writes it:
// on Windows on drive C: with backslashes.
inline std::string NativePath(std::string_view posix) {
#ifdef _WIN32
    std::string path = "C:";
    for (char c : posix)
        path += c == '/' ? '\\' : c;
    return path;
#else
    return std::string(posix);
#endif
}

// A module as the system lists it: on Linux one executable mapping of the
// file (inode `id`, device 08:01) in the process's maps; on Windows one
// module record (module ID `id`, used once, named by the path's last part).
struct FakeModule {
    std::string path{}; // native (NativePath)
    std::uint64_t base = 0;
    std::uint32_t size = 0;
    std::uint32_t id = 0;
};

struct FakeProcess {
    int pid = 0;
    int ppid = 1;
    std::string comm{};          // any bytes but NUL, written into stat as they are
    int threads = 1;             // stat (20)
    int priority = 20;           // stat (18): 20 + nice, negative for real-time
    std::uint64_t starttime = 0; // stat (22)
    bool kernelThread = false;   // stat (9) flags has PF_KTHREAD
    char state = 'S';            // stat (3): 'Z' for a zombie
    std::string exe{};           // target of the exe link; empty: no link, as when
                                 // exe cannot be read (kernel thread, no permission)
    std::string maps{};          // contents of maps; see MapsLine. Linux only.
    // On Linux written into maps with the lines above, all in address order
    // as the kernel prints them; on Windows the process's modules, in order.
    std::vector<FakeModule> modules{};
    // Contents of cgroup; empty: no such file, as for a process that ended
    // meanwhile. Linux only.
    std::string cgroup{};
};
// On Windows a FakeProcess is the record ToolHelp gives: szExeFile is the file
// name of exe (comm when exe is empty), pcPriClassBase the priority, the start
// time its creation time, exe the image path the system gives for it (none
// when empty); heap, usage and flags are 0. Linux-only fields (kernelThread, state,
// maps, cgroup) are not served.

class FakeProc {
public:
    FakeProc();
    ~FakeProc();
    FakeProc(const FakeProc&) = delete;
    FakeProc& operator=(const FakeProc&) = delete;

    // Points the process services at this table.
    void Use();
#ifndef _WIN32
    const std::string& Root() const {
        return root_;
    }
#endif

    // Creates the folder of p.pid, replacing any earlier one with that PID.
    void AddProcess(const FakeProcess& p);
    // As if the process had ended.
    void RemoveProcess(int pid);
#ifndef _WIN32
    // Writes one file of a process folder verbatim (a garbled stat, say); creates
    // the folder if needed.
    void WriteFile(int pid, std::string_view name, std::string_view content);
#endif

    // The stat line the kernel would print for p.
    static std::string StatLine(const FakeProcess& p);
    // One maps line in the kernel's layout; dev is "major:minor" in hexadecimal,
    // path as the kernel prints it (escapes and " (deleted)" included).
    static std::string MapsLine(std::uint64_t start, std::uint64_t end, std::string_view perms,
                                std::string_view dev, std::uint64_t inode, std::string_view path);
    // The maps of a process that loads one library of each inode given,
    // /lib/lib<inode>.so, each mapped once as code.
    static std::string LibraryMaps(std::initializer_list<std::uint64_t> inodes);

private:
#ifdef _WIN32
    friend struct FakeToolHelp;
    std::map<int, FakeProcess> processes_; // by PID: the order a snapshot lists them in
#else
    std::string ProcessDir(int pid) const;

    std::string root_;
#endif
};

} // namespace testsupport
