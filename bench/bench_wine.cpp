// The Windows program under Wine, against floors measured in the same run:
//   - start-up to a shown, filled and drawn process list, against a bare
//     Win32 program that shows the same rows in one list view (bare_list.exe),
//     and the resident memory of both once started;
//   - sorting 10,000 rows in the main form's process list on the Win32 back
//     end, and filling and sorting them, against std::stable_sort of the same
//     cells with the same comparison, and against a bare list view of a plain
//     Win32 program doing the same work with the same comparison, its redraw
//     included (sort_list.exe times both itself, in turns, and this program
//     reports its pairs).
//
//   bench_wine <Windows build folder> [--wine=LOADER] [--prefix=DIR] [--starts=N] [Google Benchmark flags]
//
// An x86_64 build runs under wine64; an i686 build under the 32-bit Wine that
// tools/wine32-setup.sh makes (Debian's i386 Wine through qemu-i386), whose
// loader it prints and --wine names, in a 32-bit prefix. Under QEMU every
// figure includes the emulation, so the 32-bit ratios have no target.
//
// Needs a display with a window manager (see bench/CMakeLists.txt). Without
// --prefix a Wine prefix is made for the run and removed after it; either way
// the prefix's wine server is kept busy for the whole run by list_watch.exe,
// so every start finds it running, as a second program started on a desktop
// does.

#include "ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string g_wine;
std::string g_wineserver;
std::string g_group = "wine"; // the cases' prefix: "wine32" for an i686 build

std::string Found(const char* name, const char* fallback) {
    if (const char* path = std::getenv("PATH")) {
        std::string paths = path;
        std::size_t start = 0;
        while (start <= paths.size()) {
            const std::size_t end = std::min(paths.find(':', start), paths.size());
            const fs::path candidate = fs::path(paths.substr(start, end - start)) / name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
    }
    return ::access(fallback, X_OK) == 0 ? fallback : "";
}

// Starts `command` (its program by path, then its arguments) without a shell,
// its standard files as `actions` sets them; the error number of the start.
int Spawn(const std::vector<std::string>& command, const posix_spawn_file_actions_t& actions,
          pid_t& pid) {
    std::vector<char*> argv;
    for (const auto& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
}

// A program under Wine; with `talk` its standard input and output are
// pipes to us, otherwise both are /dev/null. Standard error is Wine's and
// goes to /dev/null too.
class WineProcess {
public:
    WineProcess(const std::vector<std::string>& arguments, bool talk) {
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        if (talk && (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0))
            throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (talk) {
            posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> command{g_wine};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const int error = Spawn(command, actions, pid_);
        posix_spawn_file_actions_destroy(&actions);
        if (talk) {
            ::close(in[0]);
            ::close(out[1]);
            toChild_ = in[1];
            fromChild_ = out[0];
        }
        if (error != 0)
            throw std::runtime_error("cannot start " + g_wine + ": " + std::strerror(error));
    }
    WineProcess(const WineProcess&) = delete;
    WineProcess& operator=(const WineProcess&) = delete;
    ~WineProcess() {
        if (toChild_ >= 0)
            ::close(toChild_); // a command loop ends at the end of its input
        if (fromChild_ >= 0)
            ::close(fromChild_);
        Wait(std::chrono::seconds(20));
    }

    pid_t Pid() const { return pid_; }

    // Sends one command line and returns the answer's line.
    std::string Ask(const std::string& command) {
        const std::string line = command + "\n";
        if (::write(toChild_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            throw std::runtime_error("cannot write to the Windows program");
        for (;;) {
            const std::size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string answer = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                if (!answer.empty() && answer.back() == '\r')
                    answer.pop_back();
                return answer;
            }
            pollfd readable{fromChild_, POLLIN, 0};
            if (::poll(&readable, 1, 120000) <= 0)
                throw std::runtime_error("the Windows program did not answer '" + command + "'");
            char chunk[4096];
            const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
            if (n <= 0)
                throw std::runtime_error("the Windows program ended before answering '" + command +
                                         "'");
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Waits for the end; past `limit` the process is killed (it is ours).
    void Wait(std::chrono::milliseconds limit) {
        if (pid_ <= 0)
            return;
        const auto deadline = Clock::now() + limit;
        while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string buffer_;
};

// Whether a PE file still carries its symbol table (and with it, from MinGW,
// the debugging sections): Wine reads such a file whole into memory, which
// adds megabytes to the resident memory that the shipped, stripped program
// does not have.
bool CarriesSymbols(const std::string& exe) {
    std::ifstream file(exe, std::ios::binary);
    std::uint32_t pe = 0, symbols = 0;
    file.seekg(0x3c);
    file.read(reinterpret_cast<char*>(&pe), 4);
    // The COFF header follows the 4-byte signature; its symbol table's
    // offset is its third field, 8 bytes in.
    file.seekg(pe + 4 + 8);
    file.read(reinterpret_cast<char*>(&symbols), 4);
    return file && symbols != 0;
}

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

double Median(std::vector<long> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return static_cast<double>(values[values.size() / 2]);
}

struct Programs {
    std::string program, bare, watch, sort;
};

// One program started, its list waited for, and later its memory read and
// the program closed.
class Starts {
public:
    explicit Starts(WineProcess& watch) : watch_(watch) {}

    void Start(const std::string& exe, const std::string& title, std::vector<long>& rss) {
        running_ = std::make_unique<WineProcess>(std::vector<std::string>{exe}, false);
        const std::string answer = watch_.Ask("filled " + title);
        if (answer.rfind("filled ", 0) != 0)
            throw std::runtime_error(exe + ": no filled list seen (" + answer + ")");
        title_ = title;
        rss_ = &rss;
    }

    // The memory once the program has settled, then its end. Not timed.
    void Finish() {
        if (!running_)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        rss_->push_back(ResidentKiB(running_->Pid()));
        watch_.Ask("close " + title_);
        running_->Wait(std::chrono::seconds(20));
        running_.reset();
    }

private:
    WineProcess& watch_;
    std::unique_ptr<WineProcess> running_;
    std::string title_;
    std::vector<long>* rss_ = nullptr;
};

std::vector<long> g_floorRss, g_programRss;

void RegisterStartup(const Programs& programs, WineProcess& watch, int starts) {
    const std::string name = g_group + "/Startup_vs_BareList";
    benchmark::RegisterBenchmark(
        name.c_str(),
        [name, &programs, &watch](benchmark::State& state) {
            Starts run(watch);
            std::vector<long> floorRss, programRss;
            // Each program's first start reads its files from the disk,
            // and the prefix's first window makes the desktop: not measured.
            std::vector<long> warmUp;
            run.Start(programs.bare, "Bare Process List", warmUp);
            run.Finish();
            run.Start(programs.program, "Drovik DLL Info", warmUp);
            run.Finish();
            benchsupport::Compare(
                state, name, [&] { run.Start(programs.bare, "Bare Process List", floorRss); },
                [&] { run.Start(programs.program, "Drovik DLL Info", programRss); },
                [&] { run.Finish(); });
            run.Finish();
            const double floorKiB = Median(floorRss);
            const double programKiB = Median(programRss);
            state.counters["floor_rss_kib"] = floorKiB;
            state.counters["rss_kib"] = programKiB;
            state.counters["rss_ratio"] = programKiB / floorKiB;
            g_floorRss = floorRss;
            g_programRss = programRss;
        })
        ->UseManualTime()
        ->Iterations(starts)
        ->Unit(benchmark::kMillisecond);
}

// sort_list.exe, started for the first sort case: the start-up cases run
// without it.
class Sorter {
public:
    explicit Sorter(std::string exe) : exe_(std::move(exe)) {}
    std::string Ask(const std::string& command) {
        if (!process_)
            process_ = std::make_unique<WineProcess>(std::vector<std::string>{exe_}, true);
        return process_->Ask(command);
    }

private:
    std::string exe_;
    std::unique_ptr<WineProcess> process_;
};

// `verb` is one of sort_list.exe's: its "bare" ones have the bare list view
// for their floor.
void RegisterSort(Sorter& sorter, const std::string& verb, int column) {
    const bool bare = verb.rfind("bare", 0) == 0;
    const bool fill = verb.find("fillsort") != std::string::npos;
    const std::string name = g_group + "/" + (fill ? "FillSort10000_" : "Sort10000_") +
                             (column == 4 ? "Number" : "Text") +
                             (bare ? "_vs_BareList" : "_vs_StableSort");
    const std::string command = verb + " " + std::to_string(column);
    benchmark::RegisterBenchmark(
        name.c_str(),
        [name, command, bare, fill, &sorter](benchmark::State& state) {
            double sorting = 0;
            benchsupport::ComparePairs(state, name, [&] {
                const std::string answer = sorter.Ask(command);
                double f = 0, s = 0, sort = 0;
                if (std::sscanf(answer.c_str(), "%lf %lf %lf", &f, &s, &sort) != 3 || f <= 0 ||
                    s <= 0)
                    throw std::runtime_error("sort_list.exe: " + answer);
                sorting += sort;
                return benchsupport::TimedPair{f, s};
            });
            // How much of the subject is the sort itself (the rest
            // is the fill and the list's redraw).
            const double alphasortMs = sorting / static_cast<double>(state.iterations()) * 1e3;
            state.counters["alphasort_ms"] = alphasortMs;
            // Against std::stable_sort of the same cells, the comparison and
            // the reordering alone: the sort without the fill and the redraw.
            if (!bare && !fill && state.counters.count("floor_ms") &&
                state.counters["floor_ms"] > 0)
                state.counters["alphasort_ratio"] = alphasortMs / state.counters["floor_ms"];
        })
        ->UseManualTime()
        ->MinTime(1.0)
        ->Unit(benchmark::kMillisecond);
}

int Run(const Programs& programs, int starts, bool targets) {
    // Made first, so that the wine server and the prefix's own processes run
    // for every start.
    WineProcess watch({programs.watch}, true);
    Sorter sorter(programs.sort);
    RegisterStartup(programs, watch, starts);
    for (const char* verb : {"sort", "fillsort", "baresort", "barefillsort"})
        for (int column : {4, 7})
            RegisterSort(sorter, verb, column);
    benchmark::RunSpecifiedBenchmarks();
    std::map<std::string, std::string> goals;
    if (targets)
        goals = {{"Startup_vs_BareList", "<= 1.3"},
                 {"Sort10000_Number_vs_StableSort", "<= 1.5"},
                 {"Sort10000_Text_vs_StableSort", "<= 1.5"},
                 {"FillSort10000_Number_vs_StableSort", "<= 1.5"},
                 {"FillSort10000_Text_vs_StableSort", "<= 1.5"},
                 {"Sort10000_Number_vs_BareList", "<= 1.3"},
                 {"Sort10000_Text_vs_BareList", "<= 1.3"},
                 {"FillSort10000_Number_vs_BareList", "<= 1.3"},
                 {"FillSort10000_Text_vs_BareList", "<= 1.3"}};
    benchsupport::PrintSummary(goals);
    if (!g_programRss.empty())
        std::printf("\nresident memory once started (median of %zu starts): program %.0f KiB, "
                    "bare list %.0f KiB, ratio %.3f%s\n",
                    g_programRss.size(), Median(g_programRss), Median(g_floorRss),
                    Median(g_programRss) / Median(g_floorRss), targets ? " (target <= 1.3)" : "");
    return 0;
}

// The machine field of a PE file's COFF header (0x14c i386, 0x8664 x86_64),
// 0 when the file is no PE file.
std::uint16_t Machine(const std::string& exe) {
    std::ifstream file(exe, std::ios::binary);
    std::uint32_t pe = 0, signature = 0;
    std::uint16_t machine = 0;
    file.seekg(0x3c);
    file.read(reinterpret_cast<char*>(&pe), 4);
    file.seekg(pe);
    file.read(reinterpret_cast<char*>(&signature), 4);
    file.read(reinterpret_cast<char*>(&machine), 2);
    return file && signature == 0x4550 ? machine : 0;
}

bool RunQuietly(const std::vector<std::string>& command) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = Spawn(command, actions, pid);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return error == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string prefix, wine;
    int starts = 10;
    std::vector<char*> kept{argv[0]};
    std::string build;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--prefix=", 9) == 0)
            prefix = argv[i] + 9;
        else if (std::strncmp(argv[i], "--wine=", 7) == 0)
            wine = argv[i] + 7;
        else if (std::strncmp(argv[i], "--starts=", 9) == 0)
            starts = std::atoi(argv[i] + 9);
        else if (argv[i][0] != '-' && build.empty())
            build = argv[i];
        else
            kept.push_back(argv[i]);
    }
    int keptCount = static_cast<int>(kept.size());
    benchmark::Initialize(&keptCount, kept.data());
    if (benchmark::ReportUnrecognizedArguments(keptCount, kept.data()))
        return 1;
    if (build.empty() || starts < 1) {
        std::fprintf(stderr,
                     "usage: %s <Windows build folder> [--wine=LOADER] [--prefix=DIR] [--starts=N] "
                     "[Google Benchmark flags]\n",
                     argv[0]);
        return 1;
    }
    const Programs programs{fs::absolute(build + "/src/DrovikDLLInfo.exe"),
                            fs::absolute(build + "/bench/bare_list.exe"),
                            fs::absolute(build + "/bench/list_watch.exe"),
                            fs::absolute(build + "/bench/sort_list.exe")};
    for (const std::string& exe : {programs.program, programs.bare, programs.watch, programs.sort})
        if (!fs::exists(exe)) {
            std::fprintf(stderr,
                         "%s is missing: build the Windows build first "
                         "(tools/windows-check.sh)\n",
                         exe.c_str());
            return 1;
        }
    for (const std::string& exe : {programs.program, programs.bare})
        if (CarriesSymbols(exe))
            std::fprintf(stderr,
                         "warning: %s carries its symbols; the figures hold for a release "
                         "build (-DCMAKE_BUILD_TYPE=Release), stripped as it ships\n",
                         exe.c_str());
    const std::uint16_t machine = Machine(programs.program);
    if (machine != 0x8664 && machine != 0x14c) {
        std::fprintf(stderr, "%s is no x86_64 or i386 Windows program\n",
                     programs.program.c_str());
        return 1;
    }
    const bool wide = machine == 0x8664;
    g_wine = !wine.empty() ? wine : wide ? Found("wine64", "/usr/lib/wine/wine64") : "";
    // Both widths' prefixes are served by the host's wine server, of the
    // release the 32-bit tree is made for.
    g_wineserver = Found("wineserver", "/usr/lib/wine/wineserver");
    if (!wide && wine.empty()) {
        std::fprintf(stderr, "an i686 build runs under the 32-bit Wine: --wine=\"$(tools/"
                             "wine32-setup.sh)\"\n");
        return 1;
    }
    if (g_wine.empty() || ::access(g_wine.c_str(), X_OK) != 0 || g_wineserver.empty()) {
        std::fprintf(stderr, "wine64 is not installed (Debian package wine64), or no %s\n",
                     g_wine.c_str());
        return 1;
    }
    if (!wide) {
        g_group = "wine32";
        ::setenv("WINEARCH", "win32", 1);
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "the Windows programs need a display: run under xvfb-run with a "
                             "window manager (see bench/CMakeLists.txt)\n");
        return 2;
    }

    const bool ownPrefix = prefix.empty();
    if (ownPrefix) {
        char folder[] = "/tmp/bench_wine.XXXXXX";
        if (!::mkdtemp(folder)) {
            std::perror("mkdtemp");
            return 1;
        }
        prefix = folder;
    }
    ::setenv("WINEPREFIX", fs::absolute(prefix).c_str(), 1);
    ::setenv("WINEDEBUG", "-all", 1);
    ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d", 1);
    int status = 1;
    if (!RunQuietly({g_wine, "wineboot", "-i"})) {
        std::fprintf(stderr, "wineboot failed in %s\n", prefix.c_str());
    } else {
        try {
            status = Run(programs, starts, wide);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_wine: %s\n", e.what());
        }
    }
    RunQuietly({g_wineserver, "-k"});
    if (ownPrefix) {
        std::error_code ignored;
        fs::remove_all(prefix, ignored);
    }
    benchmark::Shutdown();
    return status;
}
