// Who a process belongs to: the cgroup text parsed, and ReadOwners over
// fixture /proc trees.

#include "support/fake_proc.h"
#include "sysinfo/linux/cgroup.h"
#include "sysinfo/model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        {"newline inside a unit's name",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/a\nb.service\n",
         {"user@1000.service", ""}},
        {"blank in a unit's name", "0::/system.slice/bad name.service\n", {}},
        {"line without a path", "0:", {}},
        {"garbage", "\n\n::::\n0::", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cgroup::ParseOwner(c.text), c.owner)
            << c.what << ": got unit \"" << cgroup::ParseOwner(c.text).unit << "\" container \""
            << cgroup::ParseOwner(c.text).container << "\"";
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
