#pragma once
// Fake /proc trees for tests: a temporary folder laid out like /proc (one folder
// per PID with stat, maps and an exe link) that the process services read after
// sysinfo::SetProcRoot(proc.Root()). The tree is removed, and the services
// pointed back at /proc, when the FakeProc goes away.
//
//     testsupport::FakeProc proc;
//     proc.AddProcess({.pid = 42, .ppid = 1, .comm = "editor", .threads = 3,
//                      .exe = "/usr/bin/editor"});
//     sysinfo::SetProcRoot(proc.Root());

#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport {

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
    std::string maps{};          // contents of maps; see MapsLine
};

class FakeProc {
public:
    FakeProc();
    ~FakeProc();
    FakeProc(const FakeProc&) = delete;
    FakeProc& operator=(const FakeProc&) = delete;

    const std::string& Root() const { return root_; }

    // Creates the folder of p.pid, replacing any earlier one with that PID.
    void AddProcess(const FakeProcess& p);
    // As if the process had ended.
    void RemoveProcess(int pid);
    // Writes one file of a process folder verbatim (a garbled stat, say); creates
    // the folder if needed.
    void WriteFile(int pid, std::string_view name, std::string_view content);

    // The stat line the kernel would print for p.
    static std::string StatLine(const FakeProcess& p);
    // One maps line in the kernel's layout; dev is "major:minor" in hexadecimal,
    // path as the kernel prints it (escapes and " (deleted)" included).
    static std::string MapsLine(std::uint64_t start, std::uint64_t end, std::string_view perms,
                                std::string_view dev, std::uint64_t inode, std::string_view path);

private:
    std::string ProcessDir(int pid) const;

    std::string root_;
};

} // namespace testsupport
