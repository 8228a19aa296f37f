// Who a process belongs to: the cgroup text parsed, and ReadOwners over
// fixture /proc trees.

#include "support/fake_proc.h"
#include "support/forked_child.h"
#include "sysinfo/linux/cgroup.h"
#include "sysinfo/model.h"
#include "sysinfo/procroot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sysinfo {
// So that a failure shows the owner, not its bytes.
static void PrintTo(const Owner& owner, std::ostream* os) {
    *os << "{unit \"" << owner.unit << "\", container \"" << owner.container << "\"}";
}
} // namespace sysinfo

using namespace sysinfo;
using testsupport::FakeProc;
using testsupport::FakeProcess;

namespace {

const std::string kId(64, 'a');
const std::string kId2 = std::string(32, '0') + std::string(32, 'f');

// Each v1 controller line of a machine of the old layout, all in the root.
const std::string kV1Controllers = "12:pids:/\n11:memory:/system.slice/other.service\n";

} // namespace

TEST(sysinfoCgroup, OwnerOfEachLayout) {
    struct Case {
        const char* what;
        std::string text;
        Owner owner;
    };
    const std::vector<Case> cases = {
        // systemd's own units: the unit, a slice never.
        {"system service", "0::/system.slice/nginx.service\n", {"nginx.service", ""}},
        {"session", "0::/user.slice/user-1000.slice/session-3.scope\n", {"session-3.scope", ""}},
        {"pid 1", "0::/init.scope\n", {"init.scope", ""}},
        {"root cgroup", "0::/\n", {}},
        {"kernel thread's empty file", "", {}},
        {"in a slice's own cgroup", "0::/system.slice\n", {}},
        {"instance with an escape kept as systemd names it",
         "0::/system.slice/system-foo\\x2dbar.slice/foo\\x2dbar@dev-sda1.service\n",
         {"foo\\x2dbar@dev-sda1.service", ""}},
        {"instance holding an @", "0::/system.slice/a@b@c.service\n", {"a@b@c.service", ""}},
        {"removed cgroup of an exiting process",
         "0::/system.slice/gone.service (deleted)\n",
         {"gone.service", ""}},
        {"cgroupfs tree that is no unit's", "0::/mine/app.service\n", {}},
        // A user's manager and its own units.
        {"user unit",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app.service\n",
         {"user@1000.service/app.service", ""}},
        {"user manager itself",
         "0::/user.slice/user-1000.slice/user@1000.service/init.scope\n",
         {"user@1000.service", ""}},
        {"directly in the manager's cgroup",
         "0::/user.slice/user-1000.slice/user@1000.service\n",
         {"user@1000.service", ""}},
        {"user's own cgroup below the manager, no unit",
         "0::/user.slice/user-1000.slice/user@1000.service/mine\n",
         {"user@1000.service", ""}},
        {"unit of a manager that is no user's",
         "0::/system.slice/user@x.service/app.slice/app.service\n",
         {"user@x.service", ""}},
        // v1 and hybrid: the unified hierarchy first, else name=systemd.
        {"v1, name=systemd",
         kV1Controllers + "1:name=systemd:/system.slice/cron.service\n",
         {"cron.service", ""}},
        {"hybrid, unified first",
         kV1Controllers + "1:name=systemd:/system.slice/a.service\n0::/system.slice/b.service\n",
         {"b.service", ""}},
        {"hybrid, unified hierarchy unused",
         kV1Controllers + "1:name=systemd:/system.slice/a.service\n0::/\n",
         {"a.service", ""}},
        {"v1, controllers only", kV1Controllers, {}},
        // Containers, by each runtime's names, under both drivers.
        {"docker, systemd",
         "0::/system.slice/docker-" + kId + ".scope\n",
         {"docker-" + kId + ".scope", "docker://" + kId}},
        {"docker, cgroupfs",
         kV1Controllers + "1:name=systemd:/docker/" + kId + "\n",
         {"", "docker://" + kId}},
        {"container's own systemd below its scope",
         "0::/system.slice/docker-" + kId + ".scope/system.slice/nginx.service\n",
         {"docker-" + kId + ".scope", "docker://" + kId}},
        {"docker in docker: the outer one",
         "0::/system.slice/docker-" + kId + ".scope/docker/" + kId2 + "\n",
         {"docker-" + kId + ".scope", "docker://" + kId}},
        {"docker below its daemon's unit",
         "0::/system.slice/docker.service/docker/" + kId + "\n",
         {"docker.service", "docker://" + kId}},
        {"podman, systemd",
         "0::/machine.slice/libpod-" + kId + ".scope/container\n",
         {"libpod-" + kId + ".scope", "podman://" + kId}},
        {"podman's monitor",
         "0::/machine.slice/libpod-conmon-" + kId + ".scope\n",
         {"libpod-conmon-" + kId + ".scope", ""}},
        {"podman, cgroupfs", "0::/libpod_parent/libpod-" + kId + "\n", {"", "podman://" + kId}},
        {"rootless podman",
         "0::/user.slice/user-1000.slice/user@1000.service/user.slice/libpod-" + kId +
             ".scope/container\n",
         {"user@1000.service/libpod-" + kId + ".scope", "podman://" + kId}},
        {"kubernetes, containerd",
         "0::/kubepods.slice/kubepods-burstable.slice/kubepods-burstable-pod12ab_34cd.slice/"
         "cri-containerd-" +
             kId + ".scope\n",
         {"cri-containerd-" + kId + ".scope", "containerd://" + kId}},
        {"kubernetes, cri-o",
         "0::/kubepods.slice/kubepods-pod12ab_34cd.slice/crio-" + kId + ".scope\n",
         {"crio-" + kId + ".scope", "cri-o://" + kId}},
        {"cri-o's monitor",
         "0::/kubepods.slice/kubepods-pod12ab_34cd.slice/crio-conmon-" + kId + ".scope\n",
         {"crio-conmon-" + kId + ".scope", ""}},
        {"kubernetes, a runtime its scope does not name",
         "0::/kubepods.slice/kubepods-besteffort.slice/kubepods-besteffort-pod12ab_34cd.slice/"
         "other-" +
             kId + ".scope\n",
         {"other-" + kId + ".scope", "kubernetes://" + kId}},
        {"kubernetes, cgroupfs",
         "0::/kubepods/burstable/pod12ab-34cd/" + kId + "\n",
         {"", "kubernetes://" + kId}},
        {"kubernetes, cgroupfs, guaranteed",
         "0::/kubepods/pod12ab-34cd/" + kId + "\n",
         {"", "kubernetes://" + kId}},
        {"kubernetes, the pod's own cgroup", "0::/kubepods/burstable/pod12ab-34cd\n", {}},
        {"kubernetes in kind",
         "0::/kubelet.slice/kubelet-kubepods.slice/kubelet-kubepods-besteffort.slice/"
         "kubelet-kubepods-besteffort-pod12ab_34cd.slice/cri-containerd-" +
             kId + ".scope\n",
         {"cri-containerd-" + kId + ".scope", "containerd://" + kId}},
        // What is no container ID.
        {"short ID",
         "0::/system.slice/docker-" + kId.substr(1) + ".scope\n",
         {"docker-" + kId.substr(1) + ".scope", ""}},
        {"upper-case ID", "0::/docker/" + std::string(64, 'A') + "\n", {}},
        {"escaped dash is no runtime's",
         "0::/system.slice/docker\\x2d" + kId + ".scope\n",
         {"docker\\x2d" + kId + ".scope", ""}},
        // Names from outside: a newline cannot make another hierarchy's line,
        // nor a unit of a name systemd would not give.
        {"newline forging a line",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/x\n"
         "0::/system.slice/sshd.service\n",
         {"user@1000.service", ""}},
        {"newline in a v1 path forging the unified line",
         kV1Controllers +
             "1:name=systemd:/user.slice/user-1000.slice/user@1000.service/x\n"
             "0::/system.slice/sshd.service\n"
             "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app.service\n",
         {"user@1000.service", ""}},
        {"newline inside a unit's name",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/a\nb.service\n",
         {"user@1000.service", ""}},
        {"blank in a unit's name", "0::/system.slice/bad name.service\n", {}},
        {"line without a path", "0:", {}},
        {"garbage", "\n\n::::\n0::", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cgroup::ParseOwner(c.text), c.owner) << c.what;
}

TEST(sysinfoOwners, ReadFromTheProcRoot) {
    FakeProc proc;
    proc.AddProcess({.pid = 10, .comm = "nginx", .cgroup = "0::/system.slice/nginx.service\n"});
    proc.AddProcess(
        {.pid = 11, .comm = "app", .cgroup = "0::/system.slice/docker-" + kId + ".scope\n"});
    proc.AddProcess({.pid = 12, .comm = "kthreadd", .cgroup = "0::/\n"});
    proc.AddProcess({.pid = 13, .comm = "gone"}); // its cgroup went with it
    proc.Use();

    std::vector<Process> processes;
    for (const DWORD pid : {10u, 11u, 12u, 13u, 14u}) { // 14 ended before the read
        Process p;
        p.pid = pid;
        processes.push_back(p);
    }
    const std::map<DWORD, Owner> expected = {
        {10, {"nginx.service", ""}},
        {11, {"docker-" + kId + ".scope", "docker://" + kId}},
    };
    EXPECT_EQ(ReadOwners(processes), expected);
    // Only the processes asked about are read.
    EXPECT_EQ(ReadOwners(std::span(processes).subspan(1, 1)),
              (std::map<DWORD, Owner>{{11, expected.at(11)}}));
}

namespace {

// A cgroup hierarchy this machine mounts that tells owners: the unified one,
// or the v1 one named systemd. Only those mounted whole (root "/"), so that
// a cgroup's path in /proc/PID/cgroup is its path below the mount.
struct Hierarchy {
    std::string mount;
    bool unified = false;
};

// mountinfo escapes blanks and the like in a path as \ooo.
std::string DecodeMountPath(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string octal(s.substr(i + 1, 3));
            if (octal.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(octal, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::vector<Hierarchy> MountedHierarchies() {
    std::vector<Hierarchy> out;
    bool haveUnified = false, haveSystemd = false;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [TAGS...] - FSTYPE SOURCE SUPEROPTIONS
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        std::istringstream head(line.substr(0, dash)), tail(line.substr(dash + 3));
        std::string id, parent, dev, root, mount, fstype, source, options;
        head >> id >> parent >> dev >> root >> mount;
        tail >> fstype >> source >> options;
        if (root != "/")
            continue;
        if (fstype == "cgroup2" && !haveUnified) {
            out.push_back({DecodeMountPath(mount), true});
            haveUnified = true;
        } else if (fstype == "cgroup" && !haveSystemd &&
                   ("," + options + ",").find(",name=systemd,") != std::string::npos) {
            out.push_back({DecodeMountPath(mount), false});
            haveSystemd = true;
        }
    }
    return out;
}

// A cgroup the test makes in one hierarchy, with whichever of its parents
// were missing; all removed when it goes, once the processes moved into it
// have ended.
class MadeCgroup {
public:
    MadeCgroup(const std::string& mount, const std::string& relative) {
        std::string path = mount;
        for (std::size_t at = 1; at <= relative.size();) {
            std::size_t slash = relative.find('/', at);
            if (slash == std::string::npos)
                slash = relative.size();
            path += relative.substr(at - 1, slash - at + 1);
            if (::mkdir(path.c_str(), 0755) == 0)
                made_.push_back(path);
            else if (errno != EEXIST)
                return;
            at = slash + 1;
        }
        path_ = path;
    }
    ~MadeCgroup() {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            // A process that was just reaped may take a moment to leave.
            for (int tries = 0; ::rmdir(it->c_str()) != 0 && errno == EBUSY && tries < 100; ++tries)
                ::usleep(10'000);
        }
    }
    MadeCgroup(const MadeCgroup&) = delete;
    MadeCgroup& operator=(const MadeCgroup&) = delete;

    bool Move(pid_t pid) const {
        if (path_.empty())
            return false;
        std::ofstream procs(path_ + "/cgroup.procs");
        procs << pid << std::flush;
        return static_cast<bool>(procs);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_; // empty when it could not be made
    std::vector<std::string> made_;
};

// Removed last made first: a parent one of them made goes after the others
// in it.
class MadeCgroups {
public:
    MadeCgroups() = default;
    ~MadeCgroups() {
        while (!made_.empty())
            made_.pop_back();
    }
    MadeCgroups(const MadeCgroups&) = delete;
    MadeCgroups& operator=(const MadeCgroups&) = delete;

    const MadeCgroup& Make(const std::string& mount, const std::string& relative) {
        return *made_.emplace_back(std::make_unique<MadeCgroup>(mount, relative));
    }

private:
    std::vector<std::unique_ptr<MadeCgroup>> made_;
};

} // namespace

TEST(sysinfoOwnersReal, CgroupsMadeForChildren) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making cgroups takes root: skipped; the fixture tests of owners still run";
    const std::vector<Hierarchy> hierarchies = MountedHierarchies();
    if (hierarchies.empty())
        GTEST_SKIP() << "this machine mounts neither the unified hierarchy nor name=systemd";

    const std::string me = std::to_string(::getpid());
    const std::string service = "drovik-test-" + me + ".service";
    const std::string v1Service = "drovik-test-" + me + "-v1.service";
    char id[65];
    std::snprintf(id, sizeof id, "%056x%08x", 0xd, static_cast<unsigned>(::getpid()));
    const std::string scope = std::string("docker-") + id + ".scope";
    // On a hybrid machine, where the test's own unified cgroup names no
    // owner, one child goes only into name=systemd's tree: its owner is read
    // from there.
    std::ifstream selfFile("/proc/self/cgroup");
    const std::string self{std::istreambuf_iterator<char>(selfFile), {}};
    const std::optional<std::string_view> selfUnified = cgroup::UnifiedPath(self);
    const bool hybrid =
        hierarchies.size() == 2 && selfUnified && cgroup::OwnerOfPath(*selfUnified) == Owner{};

    // Made before the children, so removed after they have ended.
    MadeCgroups cgroups;
    auto make = [&](const Hierarchy& h, const std::string& name) -> const MadeCgroup& {
        return cgroups.Make(h.mount, "/system.slice/" + name);
    };
    testsupport::ForkedChild inService([] { return true; });
    testsupport::ForkedChild inContainer([] { return true; });
    testsupport::ForkedChild inV1Only([] { return true; });
    ASSERT_GT(inService.Pid(), 0);
    ASSERT_GT(inContainer.Pid(), 0);
    ASSERT_GT(inV1Only.Pid(), 0);

    std::map<DWORD, Owner> expected = {
        {static_cast<DWORD>(inService.Pid()), {service, ""}},
        {static_cast<DWORD>(inContainer.Pid()), {scope, std::string("docker://") + id}},
    };
    for (const Hierarchy& h : hierarchies) {
        const MadeCgroup& s = make(h, service);
        ASSERT_TRUE(s.Move(inService.Pid())) << s.Path();
        const MadeCgroup& c = make(h, scope);
        ASSERT_TRUE(c.Move(inContainer.Pid())) << c.Path();
        if (hybrid && !h.unified) {
            const MadeCgroup& v1 = make(h, v1Service);
            ASSERT_TRUE(v1.Move(inV1Only.Pid())) << v1.Path();
            expected[static_cast<DWORD>(inV1Only.Pid())] = {v1Service, ""};
        }
    }

    SetProcRoot("/proc");
    const std::vector<DWORD> pids = {static_cast<DWORD>(inService.Pid()),
                                     static_cast<DWORD>(inContainer.Pid()),
                                     static_cast<DWORD>(inV1Only.Pid())};
    const std::optional<std::vector<Process>> processes = ReadProcessesOf(pids);
    ASSERT_TRUE(processes.has_value());
    ASSERT_EQ(processes->size(), 3u);
    std::map<DWORD, Owner> owners = ReadOwners(*processes);
    // The third child, where it was moved nowhere, stays in the test's own
    // cgroups, which may name anything.
    if (!hybrid)
        owners.erase(static_cast<DWORD>(inV1Only.Pid()));
    EXPECT_EQ(owners, expected);
}
