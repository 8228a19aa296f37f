// Cost of reading a file's version report (GetFileVersionInfoSizeA,
// GetFileVersionInfoA and the report's 13 queries) against the least reading
// of the same bytes: for each of the two calls one open, one pread of the
// headers up to the end of the section table and one of the resource span the
// PE header declares (the directories and the resources), on a real DLL: the
// mingw-w64
// toolchain builds it at start-up from the test resource script, with 1 MiB
// of code before its resources. The floor is worked out from the file itself,
// not from the reader's reads, so a read the reader repeats, or makes without
// need, shows in the ratio. Then the heap the reader needs for a 100 MB file
// with a tiny resource.
//
// Why two opens: the size call and the data call each name the file by its
// path, and the file may be replaced or rewritten between them, so the data
// call cannot trust what the size call found; remembering it by device, inode,
// size and times would not do either, since a rewrite within one tick of the
// file system's clock leaves all of them as they were. Each call therefore
// opens the file and walks it again, and the least reading is twice one walk.
//
// Each iteration times floor and subject alternately, so both see the same
// machine load; the reported time is the subject's, and `ratio` is subject /
// floor over the whole run.
//
//   bench_version [Google Benchmark flags]
// Needs x86_64-w64-mingw32-{as,windres,ld} and cpp on PATH.

#include "platform/version/version.h"
#include "platform/version/version_reader.h"
#include "pe_reads.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <new>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Heap accounting for the memory figure: every allocation of the program goes
// through these, which count the bytes live and their high-water mark.
namespace {
std::size_t g_live = 0;
std::size_t g_peak = 0;
} // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    g_live += ::malloc_usable_size(p);
    g_peak = std::max(g_peak, g_live);
    return p;
}
namespace {
// Not inlined: GCC would then see a pointer from operator new reach free()
// and warn of a mismatch that the replaced operators make right.
[[gnu::noinline]] void Release(void* p) noexcept {
    if (p != nullptr)
        g_live -= ::malloc_usable_size(p);
    std::free(p);
}
} // namespace
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}

namespace {

using Clock = std::chrono::steady_clock;
using platform::DWORD;
using platform::UINT;

constexpr const char* kKeys[] = {
    "CompanyName",      "FileDescription", "FileVersion",     "InternalName",
    "OriginalFilename", "LegalCopyright",  "LegalTrademarks", "ProductDescription",
    "ProductName",      "ProductVersion",  "Comments"};

std::string g_dll;
std::string g_sparse;

// The byte ranges the least reading takes: the headers, the resource span.
std::vector<benchsupport::Range> g_leastReads;

int Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool BuildDll(const std::string& dir) {
    // An absolute path from the build: __FILE__ is relative under ccache's base
    // folder, which would tie the program to one working folder.
    const std::filesystem::path rc = DROVIK_VERSION_RC;
    std::ofstream(dir + "/pad.s") << ".text\n.fill 1048576,1,0xCC\n";
    g_dll = dir + "/bench.dll";
    return Run({"x86_64-w64-mingw32-as", dir + "/pad.s", "-o", dir + "/pad.o"}) == 0 &&
           Run({"x86_64-w64-mingw32-windres", "--preprocessor=cpp", "-c", "65001", "-i",
                rc.string(), "-o", dir + "/res.o"}) == 0 &&
           Run({"x86_64-w64-mingw32-ld", "-shared", "--entry=0", "-o", g_dll, dir + "/pad.o",
                dir + "/res.o"}) == 0;
}

// What the file-properties report does, minus the text it builds.
void Report(const char* path) {
    DWORD handle = 0;
    const DWORD size = platform::GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        std::abort();
    std::vector<char> buffer(size);
    if (!platform::GetFileVersionInfoA(path, 0, size, buffer.data()))
        std::abort();
    void* value = nullptr;
    UINT length = 0;
    if (!platform::VerQueryValueA(buffer.data(), "\\VarFileInfo\\Translation", &value, &length))
        std::abort();
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
    std::memcpy(&language, value, 2);
    std::memcpy(&codePage, static_cast<char*>(value) + 2, 2);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", language, codePage);
    char valuePath[64];
    for (const char* key : kKeys) {
        std::snprintf(valuePath, sizeof valuePath, "%s%s", prefix, key);
        benchmark::DoNotOptimize(
            platform::VerQueryValueA(buffer.data(), valuePath, &value, &length));
    }
    if (!platform::VerQueryValueA(buffer.data(), "\\", &value, &length))
        std::abort();
    benchmark::DoNotOptimize(value);
}

// The least reading of the bytes one of the two calls needs, and nothing else.
void LeastReadsOnce(const char* path) {
    if (!benchsupport::LeastReadsOnce(path, g_leastReads))
        std::abort();
}

// The size call, then the data call.
void LeastReads(const char* path) {
    LeastReadsOnce(path);
    LeastReadsOnce(path);
}

double g_ratio = 0;

void ReportVsLeastReads(benchmark::State& state) {
    double floorTotal = 0;
    double subjectTotal = 0;
    bool floorFirst = true;
    const auto time = [](void (*fn)(const char*)) {
        const auto t0 = Clock::now();
        fn(g_dll.c_str());
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    for (auto _ : state) {
        double f = 0;
        double s = 0;
        if (floorFirst) {
            f = time(LeastReads);
            s = time(Report);
        } else {
            s = time(Report);
            f = time(LeastReads);
        }
        floorFirst = !floorFirst;
        floorTotal += f;
        subjectTotal += s;
        state.SetIterationTime(s);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_us"] = floorTotal / n * 1e6;
    state.counters["ratio"] = subjectTotal / floorTotal;
    g_ratio = subjectTotal / floorTotal;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::setenv("LANG", "ko_KR.UTF-8", 1); // the Korean resource of the two
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");

    char dirTemplate[] = "/tmp/drovik-bench-version-XXXXXX";
    if (::mkdtemp(dirTemplate) == nullptr)
        return 1;
    const std::string dir = dirTemplate;
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } cleanup{dir};
    if (!BuildDll(dir)) {
        std::fprintf(stderr, "building the DLL with the mingw-w64 toolchain failed\n");
        return 1;
    }

    // Memory first, before the benchmark library has grown the heap: a 100 MB
    // file, all hole after the DLL's own bytes.
    g_sparse = dir + "/sparse.dll";
    std::filesystem::copy_file(g_dll, g_sparse);
    if (::truncate(g_sparse.c_str(), 100 << 20) != 0)
        return 1;
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const std::size_t baseline = g_live;
    g_peak = g_live;
    const DWORD size = platform::GetFileVersionInfoSizeA(g_sparse.c_str(), nullptr);
    const std::size_t sizePeak = g_peak - baseline;
    Report(g_sparse.c_str());
    const std::size_t reportPeak = g_peak - baseline;
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);

    platform::verinfo::ReadTrace sizeTrace;
    platform::verinfo::ReadTrace dataTrace;
    const std::uint32_t needed =
        platform::verinfo::fileVersionInfoSize(g_dll.c_str(), 0x0412, &sizeTrace);
    std::vector<std::byte> buffer(needed);
    if (needed == 0 ||
        !platform::verinfo::fileVersionInfo(g_dll.c_str(), 0x0412, buffer, &dataTrace))
        return 1;
    const auto leastReads = benchsupport::LeastReadRanges(g_dll);
    if (!leastReads)
        return 1;
    g_leastReads = *leastReads;
    std::uint64_t furthest = 0;
    std::uint64_t bytesRead = 0;
    for (const auto& [offset, length] : dataTrace) {
        furthest = std::max(furthest, offset);
        bytesRead += length;
    }
    std::uint64_t leastBytes = 0;
    for (const auto& range : g_leastReads)
        leastBytes += range.length;

    benchmark::RegisterBenchmark("Report_vs_LeastReads", ReportVsLeastReads)
        ->UseManualTime()
        ->MinTime(1.0)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nDLL: %s, %ju bytes; the reader: size call %zu reads, data call %zu reads, "
                "%ju bytes, the furthest at %ju\n",
                g_dll.c_str(), static_cast<std::uintmax_t>(std::filesystem::file_size(g_dll)),
                sizeTrace.size(), dataTrace.size(), static_cast<std::uintmax_t>(bytesRead),
                static_cast<std::uintmax_t>(furthest));
    std::printf("floor: per call 1 open, %zu reads, %ju bytes (headers to the end of the section "
                "table, resource span); 2 calls\n",
                g_leastReads.size(), static_cast<std::uintmax_t>(leastBytes));
    std::printf("ratio report / least reading: %.3f (target <= 2)\n", g_ratio);
    std::printf("100 MB file, size query %u bytes: peak heap %zu bytes for the size call, "
                "%zu bytes for the whole report (buffer included; target < 1 MiB); "
                "max RSS %ld -> %ld KiB\n",
                size, sizePeak, reportPeak, before.ru_maxrss, after.ru_maxrss);
    benchmark::Shutdown();
    return 0;
}
