// Cost of the console program's commands against the raw cost of reading what
// they must read, first with the processes the machine runs anyway, then with
// thousands of idle children added (--children=N, default 5000):
//   - who-uses NAME and stale: every process's maps read once with a bare loop;
//   - processes: every process's stat, exe and cgroup (its unit and
//     container) read once;
//   - version --format json over every DLL Wine ships: for each file, twice
//     (the size call and the data call) the least reading of its version data
//     (bench_version's floor);
//   - verify of every process: every process's maps read once for the files
//     mapped as code, each distinct file read and hashed once (SHA-256 and
//     MD5, which Debian's database records) and the package database's lists
//     read once;
//   - metrics of every process: stale and verify --untrusted run one after
//     the other, which is what it answers with one reading of the maps;
// and, with the children still running, `lsof FILE` against
// `drovik-dllinfo who-uses FILE` for the same file and the same answer, and
// `debsums` on the packages that own the loaded files against
// `drovik-dllinfo verify`, each started as programs.
//
// The commands run in this process, through the console program's own entry
// (cli::Run), output included; only the writing to the terminal is left out.
//
//   bench_cli [--children=N] [Google Benchmark flags]

#include "cli/cli.h"
#include "floors.h"
#include "pe_reads.h"
#include "ratio.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <dirent.h>
#include <map>
#include <unordered_set>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <link.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kWineDlls = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";

void RunCommand(std::vector<std::string> args) {
    args.insert(args.begin(), "drovik-dllinfo");
    std::string out, err;
    const int status = cli::Run(args, out, err);
    if (status == 2)
        std::abort();
    benchmark::DoNotOptimize(out);
}

// The C library this program runs on: every process of the machine maps one.
std::string CLibrary() {
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.find("/libc.so") != std::string::npos)
                *static_cast<std::string*>(data) = name;
            return 0;
        },
        &found);
    return found;
}

struct VersionFile {
    std::string path;
    std::vector<benchsupport::Range> ranges;
};
std::vector<VersionFile> g_versionFiles;

void LoadVersionFiles() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kWineDlls, error)) {
        const std::string path = entry.path().string();
        if (entry.path().extension() != ".dll")
            continue;
        if (auto ranges = benchsupport::LeastReadRanges(path))
            g_versionFiles.push_back({path, std::move(*ranges)});
    }
    std::sort(g_versionFiles.begin(), g_versionFiles.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
}

void VersionFloor() {
    for (const VersionFile& f : g_versionFiles)
        for (int call = 0; call < 2; ++call)
            if (!benchsupport::LeastReadsOnce(f.path.c_str(), f.ranges))
                std::abort();
}

void VersionJson() {
    std::vector<std::string> args{"version", "--format", "json"};
    for (const VersionFile& f : g_versionFiles)
        args.push_back(f.path);
    RunCommand(std::move(args));
}

const char* const kDpkgInfo = "/var/lib/dpkg/info";

// The files mapped as code by every process, each once by device and inode;
// the maps read with a bare loop and only the code lines looked at.
std::vector<std::string> LoadedFilesOnce() {
    std::unordered_set<std::string> seen;
    std::vector<std::string> files;
    static char buf[1 << 16];
    DIR* proc = ::opendir("/proc");
    if (!proc)
        std::abort();
    std::string text;
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        const std::string path = std::string("/proc/") + e->d_name + "/maps";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        text.clear();
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t eol = text.find('\n', at);
            if (eol == std::string::npos)
                eol = text.size();
            const std::string_view line(text.data() + at, eol - at);
            at = eol + 1;
            // start-end perms offset dev inode path
            const std::size_t perms = line.find(' ');
            if (perms == std::string_view::npos || perms + 3 >= line.size() ||
                line[perms + 3] != 'x')
                continue;
            const std::size_t slash = line.find('/');
            if (slash == std::string_view::npos)
                continue;
            std::size_t field = perms + 1;
            for (int i = 0; i < 2; ++i)
                field = line.find(' ', field) + 1;
            const std::size_t inodeEnd = line.find(' ', line.find(' ', field) + 1);
            if (seen.insert(std::string(line.substr(field, inodeEnd - field))).second)
                files.emplace_back(line.substr(slash));
        }
    }
    ::closedir(proc);
    return files;
}

void ReadDpkgListsOnce() {
    static char buf[1 << 16];
    DIR* dir = ::opendir(kDpkgInfo);
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (!name.ends_with(".list"))
            continue;
        const std::string path = std::string(kDpkgInfo) + "/" + e->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        while (::read(fd, buf, sizeof buf) > 0) {
        }
        ::close(fd);
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(buf);
}

void HashFile(const std::string& path) {
    static unsigned char buf[256 * 1024];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    EVP_MD_CTX* sha = EVP_MD_CTX_new();
    EVP_MD_CTX* md5 = EVP_MD_CTX_new();
    EVP_DigestInit_ex(sha, EVP_sha256(), nullptr);
    EVP_DigestInit_ex(md5, EVP_md5(), nullptr);
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        EVP_DigestUpdate(sha, buf, static_cast<std::size_t>(n));
        EVP_DigestUpdate(md5, buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(sha, digest, &length);
    EVP_DigestFinal_ex(md5, digest, &length);
    EVP_MD_CTX_free(sha);
    EVP_MD_CTX_free(md5);
    benchmark::DoNotOptimize(digest);
}

void VerifyFloor() {
    ReadDpkgListsOnce();
    for (const std::string& file : LoadedFilesOnce())
        HashFile(file);
}

void RegisterCases(const std::string& label, double minTime) {
    const auto add = [&](const std::string& name, std::function<void()> floor,
                         std::function<void()> subject) {
        benchsupport::RegisterComparison(label + "/" + name, std::move(floor), std::move(subject),
                                         minTime);
    };
    add("WhoUsesName_vs_BareMaps", benchsupport::BareMaps, [] { RunCommand({"who-uses", "libc.so.6"}); });
    add("WhoUsesUnusedName_vs_BareMaps", benchsupport::BareMaps,
        [] { RunCommand({"who-uses", "no-such-library.so"}); });
    add("Stale_vs_BareMaps", benchsupport::BareMaps, [] { RunCommand({"stale"}); });
    add("Processes_vs_BareStatExeCgroup", benchsupport::BareStatExeAndCgroup,
        [] { RunCommand({"processes"}); });
    add("Verify_vs_ReadAndHashOnce", VerifyFloor, [] { RunCommand({"verify"}); });
    add(
        "Metrics_vs_StaleThenVerifyUntrusted",
        [] {
            RunCommand({"stale"});
            RunCommand({"verify", "--untrusted"});
        },
        [] { RunCommand({"metrics"}); });
    if (label == "normal" && !g_versionFiles.empty())
        add("VersionJson_vs_LeastReads", VersionFloor, VersionJson);
}

// Runs a program with its output into a string; the seconds it took.
double Spawn(const std::vector<std::string>& args, std::string& out) {
    int fds[2];
    if (::pipe(fds) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out.clear();
    char buf[65536];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The PIDs in the second column of lsof's lines, or the first of ours.
std::set<long> PidsInColumn(const std::string& text, int column) {
    std::set<long> pids;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i <= column; ++i)
            fields >> field;
        pids.insert(std::atol(field.c_str()));
    }
    return pids;
}

void LsofAgainstWhoUses() {
    const std::string file = CLibrary();
    std::string lsofOut, ourOut;
    if (file.empty() || Spawn({"lsof", "-v"}, lsofOut) < 0) {
        std::printf("\nlsof vs who-uses: not measured (no lsof, or no C library found)\n");
        return;
    }
    double lsofTotal = 0, ourTotal = 0;
    std::set<long> lsofPids, ourPids;
    constexpr int kRounds = 3;
    for (int i = 0; i < kRounds; ++i) {
        ourTotal += Spawn({DROVIK_CLI_PROGRAM, "who-uses", file}, ourOut);
        lsofTotal += Spawn({"lsof", "-n", "-w", file}, lsofOut);
    }
    lsofPids = PidsInColumn(lsofOut, 1);
    ourPids = PidsInColumn(ourOut, 0);
    // Both ran at different moments: the PIDs of the runs themselves differ.
    std::size_t common = 0;
    for (long pid : ourPids)
        common += lsofPids.count(pid);
    std::printf("\nlsof %s vs drovik-dllinfo who-uses %s, %d runs each: lsof %.3f s, who-uses "
                "%.3f s a run, ratio lsof / who-uses %.1f; processes found: lsof %zu, who-uses "
                "%zu, in both %zu\n",
                file.c_str(), file.c_str(), kRounds, lsofTotal / kRounds, ourTotal / kRounds,
                lsofTotal / ourTotal, lsofPids.size(), ourPids.size(), common);
}

// debsums on the packages that own the loaded files (it checks every file of
// them, which is what a user would run today) against verify of every process.
void DebsumsAgainstVerify() {
    std::string out;
    if (Spawn({"debsums", "--version"}, out) < 0) {
        std::printf("\ndebsums vs verify: not measured (no debsums)\n");
        return;
    }
    Spawn({DROVIK_CLI_PROGRAM, "verify", "--format", "csv"}, out);
    std::set<std::string> packages;
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        // pid,process,path,trust,vouched_by,sha256: the package is the
        // vouched_by field's first word; names and paths here hold no comma.
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string f; std::getline(row, f, ',');)
            fields.push_back(f);
        if (fields.size() >= 5 && fields[3] == "package")
            packages.insert(fields[4].substr(0, fields[4].find(' ')));
    }
    std::vector<std::string> debsums{"debsums", "-s"};
    debsums.insert(debsums.end(), packages.begin(), packages.end());
    double debsumsTotal = 0, ourTotal = 0;
    constexpr int kRounds = 3;
    for (int i = 0; i < kRounds; ++i) {
        ourTotal += Spawn({DROVIK_CLI_PROGRAM, "verify"}, out);
        debsumsTotal += Spawn(debsums, out);
    }
    std::printf("\ndebsums -s on the %zu packages owning loaded files vs drovik-dllinfo verify, "
                "%d runs each: debsums %.3f s, verify %.3f s a run, ratio debsums / verify %.1f\n",
                packages.size(), kRounds, debsumsTotal / kRounds, ourTotal / kRounds,
                debsumsTotal / ourTotal);
}

} // namespace

int main(int argc, char** argv) {
    const int children = benchsupport::InitializeWithChildren(argc, argv);
    if (children < 0)
        return 1;
    LoadVersionFiles();
    std::printf("version: %zu DLLs with a resource section in %s\n", g_versionFiles.size(),
                kWineDlls);
    if (!benchsupport::RunRounds(children, RegisterCases, [] {
            LsofAgainstWhoUses();
            DebsumsAgainstVerify();
        }))
        return 1;
    benchsupport::PrintSummary({
        {"WhoUsesName_vs_BareMaps", "<= 1.2"},
        {"WhoUsesUnusedName_vs_BareMaps", "<= 1.2"},
        {"Stale_vs_BareMaps", "<= 1.2"},
        {"Processes_vs_BareStatExeCgroup", "<= 1.2"},
        {"VersionJson_vs_LeastReads", "<= 1.5"},
        {"Verify_vs_ReadAndHashOnce", "<= 1.3"},
        {"Metrics_vs_StaleThenVerifyUntrusted", "<= 1.2"},
    });
    benchmark::Shutdown();
    return 0;
}
