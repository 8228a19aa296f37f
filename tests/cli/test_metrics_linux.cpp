// metrics as a collector meets it: the file written whole or not at all, the
// systemd units and the alerting rule as systemd and Prometheus read them,
// and the output of a real scan read by a real node exporter and promtool.

#include "cli/console.h"
#include "support/cli_run.h"
#include "support/fake_proc.h"
#include "support/files.h"
#include "support/forked_child.h"
#include "support/pe_builder.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "sysinfo/procroot.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::Names;
using testsupport::ReadAll;
using testsupport::RunCli;
using testsupport::ShellOutput;
using testsupport::ShellQuoted;
using testsupport::TempDir;
using testsupport::WriteText;

// What only POSIX has: the mode whatever the umask, a reader of the old file
// that keeps it, and a disk that takes part of the text.
TEST(WriteWholeFile, ThePosixFileIsReadableByAllAndANewFileRenamedOverTheOld) {
    TempDir dir("drovik-metrics");
    const fs::path target = dir.Path() / "drovik.prom";
    WriteText(target, "old\n");
    // A reader that opened the old file keeps reading it whole: the new one
    // is another file renamed over the path, never the old one rewritten.
    std::ifstream reader(target, std::ios::binary);
    const mode_t mask = ::umask(077);
    std::string error;
    const bool ok = cli::WriteWholeFile(target.string(), "new text\n", error);
    ::umask(mask);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ReadAll(target), "new text\n");
    std::string old((std::istreambuf_iterator<char>(reader)), {});
    EXPECT_EQ(old, "old\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    // The disk takes only part of the text: a file size limit stands for a
    // full disk, in a child so that the limit is its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string failure;
        const bool written = cli::WriteWholeFile(target.string(), std::string(4096, 'x'), failure);
        ::_exit(written ? 0 : failure.empty() ? 2 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(ReadAll(target), "new text\n");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"drovik.prom"});
}

TEST(MetricsPackaging, TheServiceAndTimerPassSystemdsCheck) {
    // A scratch copy that runs the program just built, so that the check
    // needs no installed package.
    TempDir dir("drovik-metrics");
    const fs::path packaging = fs::path(DROVIK_SOURCE_DIR) / "packaging/linux";
    std::string service = ReadAll(packaging / "drovik-dllinfo-metrics.service");
    const std::string shipped = "ExecStart=/usr/bin/drovik-dllinfo metrics --output "
                                "/var/lib/prometheus/node-exporter/drovik.prom\n";
    const auto at = service.find(shipped);
    ASSERT_NE(at, std::string::npos) << "the service writes the node exporter's folder";
    service.replace(at, shipped.size(),
                    "ExecStart=" DROVIK_CLI_PROGRAM " metrics --output "
                    "/var/lib/prometheus/node-exporter/drovik.prom\n");
    WriteText(dir.Path() / "drovik-dllinfo-metrics.service", service);
    fs::copy_file(packaging / "drovik-dllinfo-metrics.timer",
                  dir.Path() / "drovik-dllinfo-metrics.timer");
    int status = -1;
    // The manual page is the package's; a warning counts as a failure.
    const std::string said = ShellOutput(
        DROVIK_SYSTEMD_ANALYZE " verify --man=no " +
            ShellQuoted((dir.Path() / "drovik-dllinfo-metrics.service").string()) + " " +
            ShellQuoted((dir.Path() / "drovik-dllinfo-metrics.timer").string()) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "");
}

TEST(MetricsPackaging, TheAlertingRulePassesPromtoolAndIsTheREADMEs) {
    const fs::path rules = fs::path(DROVIK_SOURCE_DIR) / "packaging/linux/drovik-dllinfo.rules.yml";
    int status = -1;
    const std::string said = ShellOutput(
        DROVIK_PROMTOOL " check rules " + ShellQuoted(rules.string()) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find("SUCCESS: 1 rules found"), std::string::npos) << said;

    // The README shows the rule in a yaml block, the same text as the file.
    const std::string readme = ReadAll(fs::path(DROVIK_SOURCE_DIR) / "README.md");
    const std::string text = ReadAll(rules);
    const std::string block = "```yaml\n" + text + "```\n";
    EXPECT_NE(readme.find(block), std::string::npos) << "the README's rule differs from " << rules;
}

// A child that maps a file as code, as the loader maps a library.
testsupport::ForkedChild MapAsCode(const std::string& path) {
    return testsupport::ForkedChild(testsupport::MapAsCode(path));
}

// A PE file of a few sections, as a DLL a child loads.
testsupport::Bytes SomeDll() {
    testsupport::PeSpec spec;
    spec.textSize = 0x200;
    return testsupport::BuildPe(spec).bytes;
}

// A port on loopback that no one listens on just now.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    int port = -1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
        port = ntohs(addr.sin_port);
    ::close(s);
    return port;
}

// The body of GET path on 127.0.0.1:port, "" when nothing answers.
std::string HttpGet(int port, const std::string& path) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    std::string reply;
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        // HTTP/1.0: the server closes the connection after its answer.
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(s, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buf[65536];
            for (ssize_t n; (n = ::recv(s, buf, sizeof buf, 0)) > 0;)
                reply.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(s);
    if (!reply.starts_with("HTTP/1.") || reply.find(" 200 ") == std::string::npos)
        return {};
    const auto body = reply.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

// prometheus-node-exporter with only its textfile collector, on loopback,
// ended with the test.
class NodeExporter {
public:
    explicit NodeExporter(const fs::path& textfiles) {
        for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
            port_ = FreePort();
            const std::string listen = "--web.listen-address=127.0.0.1:" + std::to_string(port_);
            const std::string folder = "--collector.textfile.directory=" + textfiles.string();
            pid_ = ::fork();
            if (pid_ == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
                ::execl(DROVIK_NODE_EXPORTER, DROVIK_NODE_EXPORTER, listen.c_str(),
                        "--collector.disable-defaults", "--collector.textfile", folder.c_str(),
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            // Up when it answers; gone when another took the port first.
            for (int i = 0; i < 200; ++i) {
                if (!HttpGet(port_, "/metrics").empty())
                    return;
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    ~NodeExporter() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    NodeExporter(const NodeExporter&) = delete;
    NodeExporter& operator=(const NodeExporter&) = delete;

    bool Running() const { return pid_ > 0; }
    std::string Scrape() const { return HttpGet(port_, "/metrics"); }

private:
    pid_t pid_ = -1;
    int port_ = -1;
};

// The lines of a scrape that begin with prefix.
std::vector<std::string> LinesOf(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(prefix))
            lines.push_back(line);
    return lines;
}

TEST(MetricsForANodeExporter, AChildsReplacedLibraryIsScrapedUnderItsHostileName) {
    sysinfo::SetProcRoot("/proc");
    TempDir dir("drovik-metrics");
    // Its name holds what the format escapes, and a byte that is not UTF-8.
    const std::string dll = (dir.Path() / "a\"b\\c\nd\xff.dll").string();
    const std::string shown = dir.Path().string() + "/a\\\"b\\\\c\\nd\xEF\xBF\xBD.dll";
    testsupport::WriteFile(dll, SomeDll());
    const auto child = MapAsCode(dll);
    ASSERT_GT(child.Pid(), 0);
    // An update writes the new file beside the old and renames it over.
    testsupport::WriteFile(dll + ".new", SomeDll());
    ASSERT_EQ(std::rename((dll + ".new").c_str(), dll.c_str()), 0);

    const fs::path textfiles = dir.Path() / "textfiles";
    fs::create_directory(textfiles);
    const std::string prom = (textfiles / "drovik.prom").string();
    const auto r = RunCli({"metrics", "--output", prom});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Names(textfiles), std::set<std::string>{"drovik.prom"});
    const std::string written = ReadAll(prom);

    int status = -1;
    const std::string lint =
        ShellOutput(DROVIK_PROMTOOL " check metrics < " + ShellQuoted(prom) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << lint;
    EXPECT_EQ(lint, "");

    NodeExporter exporter(textfiles);
    ASSERT_TRUE(exporter.Running());
    const std::string scraped = exporter.Scrape();
    EXPECT_EQ(LinesOf(scraped, "node_textfile_scrape_error "),
              std::vector<std::string>{"node_textfile_scrape_error 0"})
        << scraped;
    // The exporter writes labels in an order of its own: each line of a
    // family is matched by the labels it must hold.
    const auto seriesWith = [&scraped](const std::string& family,
                                       const std::vector<std::string>& labels) {
        std::vector<std::string> found;
        for (const std::string& line : LinesOf(scraped, family + "{")) {
            bool all = true;
            for (const std::string& label : labels)
                all = all && line.find(label) != std::string::npos;
            if (all)
                found.push_back(line.substr(line.rfind(' ') + 1));
        }
        return found;
    };
    EXPECT_EQ(
        seriesWith("drovik_stale_file_processes", {"path=\"" + shown + "\"", "state=\"replaced\""}),
        std::vector<std::string>{"1"})
        << written;
    // Loaded from a scratch folder, no package owns it.
    EXPECT_EQ(seriesWith("drovik_untrusted_file_processes", {"path=\"" + shown + "\""}),
              std::vector<std::string>{"1"})
        << written;
    EXPECT_FALSE(LinesOf(scraped, "drovik_stale_processes").empty()) << scraped;
    EXPECT_EQ(LinesOf(scraped, "drovik_unreadable_processes ").size(), 1u) << scraped;
    EXPECT_EQ(LinesOf(scraped, "drovik_scan_duration_seconds ").size(), 1u) << scraped;
}

TEST(MetricsForANodeExporter, WhatCannotBeWrittenIsAnErrorAndNoOutput) {
    sysinfo::SetProcRoot("/proc");
    TempDir dir("drovik-metrics");
    const auto r = RunCli({"metrics", "--output", (dir.Path() / "none/drovik.prom").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("none/drovik.prom: No such file or directory"), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    // Only the one format: --format is a usage error.
    const auto json = RunCli({"metrics", "-f", "json"});
    EXPECT_EQ(json.status, 2);
    EXPECT_EQ(json.out, "");
}

// The stale series are what stale lists, counted by owner: two processes of
// two owners share one replaced library, and memory a program made for
// itself (memfd), which the kernel also marks deleted, is no stale file.
TEST(MetricsOverAFakeProc, StaleSeriesAreStalesRowsCountedByOwner) {
    TempDir files("drovik-metrics");
    const std::string lib = (files.Path() / "libold.so").string();
    WriteText(lib, "\x7f"
                   "ELF a library");
    struct stat st {};
    ASSERT_EQ(::stat(lib.c_str(), &st), 0);
    char dev[32];
    std::snprintf(dev, sizeof dev, "%02x:%02x", major(st.st_dev), minor(st.st_dev));
    using testsupport::FakeProc;
    // Mapped before an update put a new file at its path.
    const std::string replaced =
        FakeProc::MapsLine(0x10000, 0x11000, "r-xp", dev, st.st_ino + 1000, lib);
    const std::string memfd =
        FakeProc::MapsLine(0x20000, 0x21000, "r-xp", "00:01", 4242, "/memfd:jit (deleted)");
    FakeProc proc;
    proc.AddProcess({.pid = 10, .comm = "plain", .maps = replaced + memfd, .cgroup = "0::/\n"});
    proc.AddProcess(
        {.pid = 20, .comm = "web", .maps = replaced, .cgroup = "0::/system.slice/nginx.service\n"});
    proc.AddProcess({.pid = 30, .comm = "jit", .maps = memfd, .cgroup = "0::/\n"});
    proc.Use();

    const auto stale = RunCli({"stale", "-f", "json"});
    ASSERT_EQ(stale.status, 0) << stale.err;
    EXPECT_EQ(testsupport::Json(stale).size(), 2u) << stale.out;
    const auto r = RunCli({"metrics"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LinesOf(r.out, "drovik_stale_file_processes{"),
              (std::vector<std::string>{
                  "drovik_stale_file_processes{path=\"" + lib +
                      "\",state=\"replaced\",unit=\"\",container=\"\"} 1",
                  "drovik_stale_file_processes{path=\"" + lib +
                      "\",state=\"replaced\",unit=\"nginx.service\",container=\"\"} 1"}))
        << r.out;
    EXPECT_EQ(LinesOf(r.out, "drovik_stale_processes{"),
              (std::vector<std::string>{
                  "drovik_stale_processes{unit=\"\",container=\"\"} 1",
                  "drovik_stale_processes{unit=\"nginx.service\",container=\"\"} 1"}))
        << r.out;
    EXPECT_EQ(LinesOf(r.out, "drovik_unreadable_processes "),
              std::vector<std::string>{"drovik_unreadable_processes 0"});
}

} // namespace
