#include "floors.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <unistd.h>

namespace benchsupport {

namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// Calls f(name) for every PID folder in /proc.
template <class F> void ForEachPid(F&& f) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir("/proc"));
    if (!dir)
        std::abort();
    while (const dirent* e = ::readdir(dir.get()))
        if (e->d_name[0] >= '1' && e->d_name[0] <= '9')
            f(e->d_name);
}

} // namespace

int CountProcesses() {
    int n = 0;
    ForEachPid([&](const char*) { ++n; });
    return n;
}

namespace {

// Each process's small files read once and its exe link once, with no more
// work than the system asks.
void BareFilesAndExe(std::initializer_list<const char*> files) {
    char path[sizeof(dirent::d_name) + 16];
    char buf[4096];
    ForEachPid([&](const char* pid) {
        for (const char* file : files) {
            std::snprintf(path, sizeof path, "/proc/%s/%s", pid, file);
            const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                benchmark::DoNotOptimize(::read(fd, buf, sizeof buf));
                ::close(fd);
            }
        }
        std::snprintf(path, sizeof path, "/proc/%s/exe", pid);
        benchmark::DoNotOptimize(::readlink(path, buf, sizeof buf));
    });
}

} // namespace

void BareStatAndExe() {
    BareFilesAndExe({"stat"});
}

void BareStatExeAndCgroup() {
    BareFilesAndExe({"stat", "cgroup"});
}

void BareMaps() {
    static char buf[1 << 16];
    char path[sizeof(dirent::d_name) + 16];
    ForEachPid([&](const char* pid) {
        std::snprintf(path, sizeof path, "/proc/%s/maps", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        while (::read(fd, buf, sizeof buf) > 0) {
        }
        ::close(fd);
    });
    benchmark::DoNotOptimize(buf);
}

} // namespace benchsupport
