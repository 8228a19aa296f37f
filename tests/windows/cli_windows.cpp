// The console program on a real kernel32 and version.dll (CI: Wine's): its
// commands run in this process through cli::Run, on a child of our own, and
// the built drovik-dllinfo.exe runs as a child with its output in files, for
// what only the program's entry does (the wide command line, the bytes it
// writes, its exit status). Only processes these tests started are signalled:
// their children, and a service of their own, stopped through its manager.

#include "cli/console.h"
#include "cli/console_windows.h"
#include "support/cli_run.h"

#include "child_process.h"
#include "common/wide_text.h"
#include "own_service.h"

#include "common/windows_api.h"
// <winver.h> needs the types of <windows.h>.
#include <winver.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using common::Utf8FromWide;
using common::WideFromUtf8;
using nlohmann::json;

using Result = testsupport::CliResult;
using testsupport::Json;
using testsupport::RunCli;

// Compares the UTF-16 text ordinally, ignoring case; -1 tells the call that both strings end at a
// NUL. It compares spelling and doesn't resolve a path: a short name, a forward slash or a ".."
// counts as different from the long path.
bool SamePath(const std::string& a, const std::string& b) {
    const std::wstring wa = WideFromUtf8(a), wb = WideFromUtf8(b);
    return ::CompareStringOrdinal(wa.c_str(), -1, wb.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// On success the call returns the length without the NUL, so n cuts the text exactly. The result
// has no separator at its end, which is why Kernel32() adds one.
std::string SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
    return Utf8FromWide(std::wstring_view(folder, n));
}

std::string Kernel32() {
    return SystemFolder() + "\\kernel32.dll";
}

std::string Pid(DWORD pid) {
    return std::to_string(pid);
}

// The rows of a JSON table whose pid is the given one.
std::vector<json> RowsOf(const json& rows, DWORD pid) {
    // Copies the matching rows in table order, so the first row found is also the first one the
    // program printed for that process.
    std::vector<json> found;
    for (const json& row : rows)
        if (row.at("pid") == pid)
            found.push_back(row);
    return found;
}

// Binary mode keeps CR LF and every other byte as the program wrote them. A file that can't be
// opened gives an empty string, so callers check a status or search the content. Inside this
// namespace the plain name means this helper; the Win32 call of the same name needs its leading
// "::".
std::string ReadFile(const std::string& path) {
    std::ifstream in(WideFromUtf8(path).c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits at line feeds and leaves any CR in place. A final line feed adds no empty line:
// "a\n\nb\n" gives "a", "" and "b". Text without a final line feed keeps its last piece.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Adds the quotes and escapes nothing. The argument must hold no quote and must not end in a
// backslash, because the usual command-line parsing reads a backslash before a quote as a literal
// quote.
std::string Quoted(const std::string& arg) {
    return "\"" + arg + "\"";
}

// The built program beside the tests, with its streams in files: what it
// writes to something that is no console.
struct ProgramRun : Result {
    // Kept so that a test can look up the program's own row in the process list it printed.
    DWORD pid = 0;
};
// output, when given, is the handle its standard output goes to instead.
ProgramRun RunProgram(const std::vector<std::string>& args, HANDLE output = nullptr) {
    const wintest::ScratchFolder folder("drovik-cli-out");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto create = [&](const std::string& path) {
        return wintest::UniqueHandle(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE,
                                                   FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    };
    const std::string outPath = folder.File("out"), errPath = folder.File("err");
    ProgramRun r;
    {
        wintest::UniqueHandle out = create(outPath), err = create(errPath);
        if (out.get() == INVALID_HANDLE_VALUE || err.get() == INVALID_HANDLE_VALUE) {
            ADD_FAILURE() << "cannot create the output files";
            return r;
        }
        std::string line = Quoted(wintest::ProgramFolder() + "drovik-dllinfo.exe");
        for (const std::string& arg : args)
            line += " " + Quoted(arg);
        std::wstring commandLine = WideFromUtf8(line);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output != nullptr ? output : out.get();
        startup.hStdError = err.get();
        PROCESS_INFORMATION info{};
        if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              nullptr, &startup, &info)) {
            ADD_FAILURE() << "cannot start " << line << " (Windows error " << ::GetLastError()
                          << ")";
            return r;
        }
        ::CloseHandle(info.hThread);
        const wintest::UniqueHandle process(info.hProcess);
        r.pid = info.dwProcessId;
        if (::WaitForSingleObject(process.get(), 120 * 1000) != WAIT_OBJECT_0) {
            ::TerminateProcess(process.get(), 99);
            ::WaitForSingleObject(process.get(), 10 * 1000);
            ADD_FAILURE() << line << " did not end within two minutes";
        }
        DWORD code = 0;
        ::GetExitCodeProcess(process.get(), &code);
        r.status = static_cast<int>(code);
    }
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

// What version.dll says of a file, for the JSON to agree with.
class VersionDll {
public:
    // An empty data_ is the one mark of failure, whether the size query gave 0 or the read itself
    // failed; Found() and Query() both rely on it.
    explicit VersionDll(const std::string& file) {
        const std::wstring name = WideFromUtf8(file);
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(name.c_str(), &ignored);
        data_.resize(size);
        if (size == 0 || !::GetFileVersionInfoW(name.c_str(), 0, size, data_.data()))
            data_.clear();
    }
    bool Found() const { return !data_.empty(); }
    // The pointer leads into data_, so it is good only as long as this object lives. A root block
    // shorter than the structure counts as missing and gives null.
    const VS_FIXEDFILEINFO* Fixed() {
        UINT length = 0;
        void* value = nullptr;
        if (!Query(L"\\", value, length) || length < sizeof(VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(value);
    }
    // The value is an array of WORD pairs, language first, and its length is in bytes. At i = 4
    // the pair is words[2] and words[3]; a remainder of fewer than 4 bytes is left out. The order
    // of the resource is kept, since the caller compares it too.
    std::vector<std::pair<WORD, WORD>> Translations() {
        std::vector<std::pair<WORD, WORD>> out;
        UINT length = 0;
        void* value = nullptr;
        if (!Query(L"\\VarFileInfo\\Translation", value, length))
            return out;
        const auto* words = static_cast<const WORD*>(value);
        for (UINT i = 0; i + 4 <= length; i += 4)
            out.emplace_back(words[i / 2], words[i / 2 + 1]);
        return out;
    }
    // Language 0x0412 with code page 0x04B0 and "CompanyName" asks for
    // \StringFileInfo\041204B0\CompanyName. No value means the query failed; a string that is
    // present but empty comes back as "", and the caller tells the two apart.
    std::optional<std::string> String(WORD language, WORD codePage, const char* name) {
        wchar_t query[96];
        // %hs takes the narrow name within a wide format.
        std::swprintf(query, std::size(query), L"\\StringFileInfo\\%04X%04X\\%hs", language,
                      codePage, name);
        UINT length = 0;
        void* value = nullptr;
        if (!Query(query, value, length))
            return std::nullopt;
        // For text the length counts characters. Stopping at the first NUL within it handles a
        // value whose length includes the NUL as well as one stored without it.
        const auto* text = static_cast<const wchar_t*>(value);
        return Utf8FromWide(std::wstring_view(text, ::wcsnlen(text, length)));
    }

private:
    // value and length mean something only when this returns true. A null value counts as not
    // found, so callers can read through the pointer without another check.
    bool Query(const wchar_t* what, void*& value, UINT& length) {
        return Found() && ::VerQueryValueW(data_.data(), what, &value, &length) && value != nullptr;
    }
    std::vector<char> data_;
};

std::string Dotted(DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
           std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

// Every JSON document of `version` against version.dll: the fixed part,
// the translations it lists, and the usual strings of each.
void ExpectAgreesWithVersionDll(const json& document, const std::string& file) {
    SCOPED_TRACE(file);
    VersionDll dll(file);
    ASSERT_TRUE(dll.Found()) << "version.dll finds no version resource";
    const VS_FIXEDFILEINFO* fixed = dll.Fixed();
    ASSERT_NE(fixed, nullptr);
    const json& ours = document.at("fixed_file_info");
    EXPECT_EQ(ours.at("file_version"), Dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
    EXPECT_EQ(ours.at("product_version"),
              Dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
    EXPECT_EQ(ours.at("file_os"), fixed->dwFileOS);
    EXPECT_EQ(ours.at("file_type"), fixed->dwFileType);

    std::vector<std::pair<WORD, WORD>> listed;
    for (const json& t : document.at("translations"))
        if (t.at("listed") == true)
            listed.emplace_back(t.at("language").get<WORD>(), t.at("code_page").get<WORD>());
    const auto translations = dll.Translations();
    ASSERT_FALSE(translations.empty());
    EXPECT_EQ(listed, translations);

    static const char* const kNames[] = {"CompanyName",      "FileDescription", "FileVersion",
                                         "InternalName",     "LegalCopyright",  "LegalTrademarks",
                                         "OriginalFilename", "ProductName",     "ProductVersion",
                                         "Comments",         "PrivateBuild",    "SpecialBuild"};
    int compared = 0;
    for (const json& t : document.at("translations")) {
        const WORD language = t.at("language").get<WORD>();
        const WORD codePage = t.at("code_page").get<WORD>();
        const json& strings = t.at("strings");
        for (const char* name : kNames) {
            const std::optional<std::string> theirs = dll.String(language, codePage, name);
            SCOPED_TRACE(std::string(name) + " of " + t.at("language_hex").get<std::string>());
            ASSERT_EQ(strings.contains(name), theirs.has_value());
            if (theirs) {
                EXPECT_EQ(strings.at(name), *theirs);
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 0) << "no string compared";
}

TEST(cli_windows, ProcessesListUsAndOurChild) {
    const wintest::Child child;
    const Result r = RunCli({"processes", "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json rows = Json(r);

    const auto self = RowsOf(rows, ::GetCurrentProcessId());
    ASSERT_EQ(self.size(), 1u) << r.out;
    EXPECT_TRUE(SamePath(self[0].at("name"), "test_cli_windows.exe")) << self[0];

    const auto found = RowsOf(rows, child.Id());
    ASSERT_EQ(found.size(), 1u) << r.out;
    EXPECT_EQ(found[0].at("ppid"), ::GetCurrentProcessId());
    EXPECT_TRUE(SamePath(found[0].at("name"), "toolhelp_child.exe")) << found[0];
    EXPECT_TRUE(SamePath(found[0].at("path"), wintest::ChildPath())) << found[0];
    EXPECT_GE(found[0].at("threads").get<int>(), 1);
    // Our child hosts no service; and Windows has no containers.
    EXPECT_TRUE(found[0].at("unit").is_null()) << found[0];
    for (const json& row : rows)
        EXPECT_TRUE(row.at("container").is_null()) << row;
}

// Every path the system allows is printed whole: folders of 49 Korean letters
// each, short in UTF-16 and more bytes of UTF-8 than MAX_PATH.
TEST(cli_windows, ProcessesPrintLongKoreanPaths) {
    const wintest::ScratchFolder scratch("drovik");
    std::string first, second;
    for (int i = 0; i < 49; ++i) {
        first += "가";
        second += "나";
    }
    const std::string folder = scratch.MakeFolders(first + "\\" + second);
    const std::string program = folder + "\\자식.exe";
    ASSERT_GT(program.size(), std::size_t{MAX_PATH});
    ASSERT_TRUE(::CopyFileW(WideFromUtf8(wintest::ChildPath()).c_str(),
                            WideFromUtf8(program).c_str(), TRUE));
    const wintest::Child child(program);
    const Result r = RunCli({"processes", "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto found = RowsOf(Json(r), child.Id());
    ASSERT_EQ(found.size(), 1u) << r.out;
    EXPECT_EQ(found[0].at("name"), "자식.exe");
    EXPECT_EQ(found[0].at("path"), program);
}

TEST(cli_windows, ModulesOfOurChild) {
    const wintest::Child child;
    // By number, and by name in another case: names on Windows ignore it.
    for (const std::string& target : {Pid(child.Id()), std::string("TOOLHELP_child.EXE")}) {
        SCOPED_TRACE(target);
        const Result r = RunCli({"modules", target, "--format", "json"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto rows = RowsOf(Json(r), child.Id());
        ASSERT_GE(rows.size(), 3u) << r.out;
        // The executable first, with its path whole.
        EXPECT_TRUE(SamePath(rows[0].at("name"), "toolhelp_child.exe")) << rows[0];
        EXPECT_TRUE(SamePath(rows[0].at("path"), wintest::ChildPath())) << rows[0];

        const json* kernel32 = nullptr;
        for (const json& row : rows)
            if (SamePath(row.at("name"), "kernel32.dll"))
                kernel32 = &row;
        ASSERT_NE(kernel32, nullptr) << r.out;
        const json& k = *kernel32;
        EXPECT_TRUE(SamePath(k.at("path"), Kernel32())) << k;
        EXPECT_TRUE(k.at("kind") == "pe" || k.at("kind") == "wine-builtin") << k;
        VersionDll dll(Kernel32());
        ASSERT_NE(dll.Fixed(), nullptr);
        EXPECT_EQ(k.at("version"),
                  Dotted(dll.Fixed()->dwFileVersionMS, dll.Fixed()->dwFileVersionLS));
        EXPECT_GT(k.at("size").get<std::int64_t>(), 0);
        // Nothing replaced the files of a child that just started.
        for (const json& row : rows)
            EXPECT_TRUE(row.at("stale").is_null()) << row;
    }
}

// A who-uses query names the file by its path in any spelling the system
// takes or through any link to it, or every file of a name, whatever the
// case.
TEST(cli_windows, WhoUsesFindsOurChild) {
    const wintest::ScratchFolder folder("drovik long folder name");
    const std::string copy = folder.CopyOfChild("a long program name.exe");
    // A hard link is the same file by another name.
    const std::string link = folder.File("linked.exe");
    ASSERT_TRUE(::CreateHardLinkW(WideFromUtf8(link).c_str(), WideFromUtf8(copy).c_str(), nullptr))
        << ::GetLastError();
    const wintest::Child child(copy);
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD n = ::GetShortPathNameW(WideFromUtf8(copy).c_str(), shortPath, MAX_PATH);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));

    struct Case {
        std::string query;
        std::string path; // the module found
    } cases[] = {
        {"kernel32.dll", Kernel32()},
        {"KERNEL32.DLL", Kernel32()},
        {"C:\\windows\\system32\\kernel32.dll", Kernel32()},
        {"c:/WINDOWS/system32/../system32/KERNEL32.dll", Kernel32()},
        {copy, copy},
        {Utf8FromWide(std::wstring_view(shortPath, n)), copy},
        {link, copy},
        {"a long program name.exe", copy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const Result r = RunCli({"who-uses", c.query, "--format", "json"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto rows = RowsOf(Json(r), child.Id());
        ASSERT_EQ(rows.size(), 1u) << r.out;
        EXPECT_TRUE(SamePath(rows[0].at("path"), c.path)) << rows[0];
        EXPECT_TRUE(SamePath(rows[0].at("process"), "a long program name.exe")) << rows[0];
    }
    // Another file of the same name is not the one a path names.
    const std::string other = folder.File("kernel32.dll");
    ASSERT_TRUE(::CopyFileW(WideFromUtf8(Kernel32()).c_str(), WideFromUtf8(other).c_str(), TRUE));
    const Result r = RunCli({"who-uses", other});
    EXPECT_EQ(r.status, 1) << r.out;
}

TEST(cli_windows, ExitStatuses) {
    const wintest::ScratchFolder folder("drovik-cli-status");
    const std::string text = folder.File("plain.txt");
    std::ofstream(WideFromUtf8(text).c_str()) << "no version resource here\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message; // in standard error, "" for none
    } cases[] = {
        {{"who-uses", "drovik-nobody-loads-this.dll"}, 1, ""},
        {{"who-uses", "C:\\drovik\\no such folder\\missing.dll"}, 2, "missing.dll: "},
        {{"who-uses", "kernel32.dll", "Z:\\drovik-missing.dll"}, 2, "drovik-missing.dll: "},
        {{"version", "C:\\drovik\\missing.dll"}, 2, "cannot be opened"},
        {{"version", text}, 1, "no version resource"},
        {{"version", folder.Path()}, 2, "cannot be opened: not a regular file"},
        {{"modules", "4294967295"}, 2, "no such process"},
        {{"modules", "drovik-no-such-process.exe"}, 2, "no process of that name"},
        {{"processes", "--format", "xml"}, 2, "xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Result r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        if (c.message.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(cli_windows, VersionJsonAgreesWithVersionDll) {
    // Wine's kernel32.dll, and our own resource in Korean (rc_probe carries
    // the window program's).
    const std::string probe = wintest::ProgramFolder() + "rc_probe.exe";
    const Result r = RunCli({"version", "--format", "json", Kernel32(), probe});
    ASSERT_EQ(r.status, 0) << r.err;
    const json documents = Json(r);
    // One document for each file, in the order of the arguments, which the indexes below rely on.
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0].at("path"), Kernel32());
    ExpectAgreesWithVersionDll(documents[0], Kernel32());
    EXPECT_EQ(documents[1].at("path"), probe);
    ExpectAgreesWithVersionDll(documents[1], probe);
}

// A module whose file was moved away is deleted; one whose path now holds
// another build is replaced; what is still in place is neither.
TEST(cli_windows, StaleFindsMovedAndReplacedPrograms) {
    // Declared before the children, so they are ended first and their program files, moved or not,
    // can then be removed with the folder.
    const wintest::ScratchFolder folder("drovik-cli-stale");
    const std::string gone = folder.CopyOfChild("gone.exe");
    const std::string swapped = folder.CopyOfChild("swapped.exe");
    const wintest::Child goneChild(gone), swappedChild(swapped);
    // Windows lets the file of a running program be renamed, though not deleted, which is how a
    // loaded module loses its file here. With flags of 0 the move fails if the target exists or
    // lies on another volume.
    const auto move = [](const std::string& from, const std::string& to) {
        return ::MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), 0) != 0;
    };
    ASSERT_TRUE(move(gone, folder.File("gone-moved.exe"))) << ::GetLastError();
    ASSERT_TRUE(move(swapped, folder.File("swapped-moved.exe"))) << ::GetLastError();
    // Another program in its place: another size of image.
    ASSERT_TRUE(::CopyFileW(WideFromUtf8(wintest::ProgramFolder() + "rc_probe.exe").c_str(),
                            WideFromUtf8(swapped).c_str(), TRUE));

    const Result r = RunCli({"stale", "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json rows = Json(r);
    struct Case {
        DWORD pid;
        std::string path;
        std::string state;
    } cases[] = {{goneChild.Id(), gone, "deleted"}, {swappedChild.Id(), swapped, "replaced"}};
    for (const Case& c : cases) {
        const auto found = RowsOf(rows, c.pid);
        // Exactly one row: the executable is stale, while the system DLLs the same child has
        // loaded are still in place and must not appear.
        ASSERT_EQ(found.size(), 1u) << r.out;
        EXPECT_TRUE(SamePath(found[0].at("path"), c.path)) << found[0];
        EXPECT_EQ(found[0].at("state"), c.state);
        // The process keeps the name it started under. The expected name is what follows the last
        // backslash of the old path, "gone.exe" for the first case.
        EXPECT_TRUE(SamePath(found[0].at("process"), c.path.substr(c.path.rfind('\\') + 1)))
            << found[0];
    }
    // None of this test program's own files were moved, so it serves as the counterexample.
    EXPECT_TRUE(RowsOf(rows, ::GetCurrentProcessId()).empty()) << r.out;

    // The module list says the same of the executable.
    const Result modules = RunCli({"modules", Pid(swappedChild.Id()), "--format", "json"});
    ASSERT_EQ(modules.status, 0) << modules.err;
    EXPECT_EQ(Json(modules).at(0).at("stale"), "replaced") << modules.out;
}

// What to restart is the service: a service of our own, its program copied
// to a scratch folder, moved aside and replaced while it runs, is named in
// unit for its process and is the one row of stale --by-unit for it.
TEST(cli_windows, StaleNamesTheServiceToRestart) {
    const wintest::ScratchFolder folder("drovik-cli-service");
    const std::string program = folder.File("restart_me.exe");
    ASSERT_TRUE(::CopyFileW(WideFromUtf8(wintest::OwnerServicePath()).c_str(),
                            WideFromUtf8(program).c_str(), TRUE));
    const wintest::OwnService service(program);
    ASSERT_EQ(service.Error(), "");
    ASSERT_NE(service.Pid(), 0u);
    ASSERT_TRUE(::MoveFileExW(WideFromUtf8(program).c_str(),
                              WideFromUtf8(folder.File("restart_me-moved.exe")).c_str(), 0))
        << ::GetLastError();
    ASSERT_TRUE(::CopyFileW(WideFromUtf8(wintest::ProgramFolder() + "rc_probe.exe").c_str(),
                            WideFromUtf8(program).c_str(), TRUE));

    const ProgramRun processes = RunProgram({"processes", "--format", "json"});
    ASSERT_EQ(processes.status, 0) << processes.err;
    const auto host = RowsOf(json::parse(processes.out), service.Pid());
    ASSERT_EQ(host.size(), 1u) << processes.out;
    EXPECT_EQ(host[0].at("unit"), service.Name()) << host[0];
    EXPECT_TRUE(host[0].at("container").is_null()) << host[0];

    const ProgramRun stale = RunProgram({"stale", "--format", "json"});
    ASSERT_EQ(stale.status, 0) << stale.err;
    const auto rows = RowsOf(json::parse(stale.out), service.Pid());
    ASSERT_EQ(rows.size(), 1u) << stale.out;
    EXPECT_TRUE(SamePath(rows[0].at("path"), program)) << rows[0];
    EXPECT_EQ(rows[0].at("state"), "replaced") << rows[0];
    EXPECT_EQ(rows[0].at("unit"), service.Name()) << rows[0];
    EXPECT_TRUE(rows[0].at("container").is_null()) << rows[0];

    const ProgramRun byUnit = RunProgram({"stale", "--by-unit", "--format", "json"});
    ASSERT_EQ(byUnit.status, 0) << byUnit.err;
    std::vector<json> ours;
    for (const json& row : json::parse(byUnit.out)) {
        const bool holds = std::find(row.at("pids").begin(), row.at("pids").end(),
                                     json(service.Pid())) != row.at("pids").end();
        if (row.at("unit") == service.Name() || holds)
            ours.push_back(row);
    }
    ASSERT_EQ(ours.size(), 1u) << byUnit.out;
    EXPECT_EQ(ours[0].at("unit"), service.Name()) << ours[0];
    EXPECT_TRUE(ours[0].at("container").is_null()) << ours[0];
    EXPECT_EQ(ours[0].at("pids"), json::array({service.Pid()})) << ours[0];
    ASSERT_EQ(ours[0].at("files").size(), 1u) << ours[0];
    EXPECT_TRUE(SamePath(ours[0].at("files").at(0), program)) << ours[0];

    const ProgramRun text = RunProgram({"stale", "--by-unit"});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("UNIT", 0), 0u) << text.out;
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& l) { return l.rfind(service.Name() + " ", 0) == 0; }),
        1)
        << text.out;
}

// metrics on Windows: the same stale file, its Windows path escaped as the
// format asks, in a file windows_exporter's textfile collector may read at
// any moment.
TEST(cli_windows, MetricsWriteAMovedProgramsSeriesWhole) {
    const wintest::ScratchFolder folder("drovik-cli-metrics");
    const std::string gone = folder.CopyOfChild("gone.exe");
    const wintest::Child child(gone);
    ASSERT_TRUE(::MoveFileExW(WideFromUtf8(gone).c_str(),
                              WideFromUtf8(folder.File("gone-moved.exe")).c_str(), 0) != 0)
        << ::GetLastError();
    const std::string prom = folder.File("drovik.prom");
    const Result r = RunCli({"metrics", "--output", prom});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::ifstream in(WideFromUtf8(prom).c_str(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string escaped;
    for (char c : gone)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    // Its case as the system's module record gives it: found ignoring case.
    const auto lower = [](std::string t) {
        for (char& c : t)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return t;
    };
    EXPECT_NE(lower(text).find(lower("drovik_stale_file_processes{path=\"" + escaped +
                                     "\",state=\"deleted\",unit=\"\",container=\"\"} 1\n")),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("\n")) << text;
    EXPECT_NE(text.find("\ndrovik_scan_duration_seconds "), std::string::npos) << text;
    // Nothing beside it: the temporary file was renamed over it.
    EXPECT_EQ(::GetFileAttributesW(WideFromUtf8(cli::TemporaryBeside(prom)).c_str()),
              INVALID_FILE_ATTRIBUTES);
}

// One file is one series, whatever case each process's module record spells
// its path in (Wine's own DLLs, unsigned, are in every process).
TEST(cli_windows, MetricsNameEachLoadedFileOnce) {
    const wintest::ScratchFolder folder("drovik-cli-metrics-once");
    const wintest::Child first(folder.CopyOfChild("first.exe"));
    const wintest::Child second(folder.CopyOfChild("second.exe"));
    const Result r = RunCli({"metrics"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string family = "drovik_untrusted_file_processes{path=\"";
    std::map<std::string, std::string> seen; // the path folded to lower case, as written
    std::size_t series = 0;
    for (const std::string& line : Lines(r.out)) {
        if (!line.starts_with(family))
            continue;
        ++series;
        const std::size_t end = line.find('"', family.size());
        ASSERT_NE(end, std::string::npos) << line;
        const std::string path = line.substr(family.size(), end - family.size());
        std::string folded = path;
        for (char& c : folded)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // The labels after the path, not the count.
        const std::size_t labelsEnd = line.find('}', end);
        ASSERT_NE(labelsEnd, std::string::npos) << line;
        const auto [it, added] = seen.try_emplace(folded + line.substr(end, labelsEnd - end), path);
        EXPECT_TRUE(added) << "one file in two series: " << it->second << " and " << path;
    }
    EXPECT_GT(series, 0u) << r.out;
}

// The system's module records carry a fixed placeholder where their usage
// counts would be: the users are counted from every process's modules, by
// file, and the mappings are not known.
TEST(cli_windows, ModulesCountTheirUsersThemselves) {
    const wintest::ScratchFolder folder("drovik-cli-users");
    const std::string shared = folder.CopyOfChild("shared.exe");
    const std::string alone = folder.CopyOfChild("alone.exe");
    const wintest::Child first(shared), second(shared), third(alone);

    const Result r = RunCli({"modules", Pid(first.Id()), Pid(third.Id()), "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json rows = Json(r);
    for (const json& row : rows) {
        EXPECT_TRUE(row.at("mappings").is_null()) << row;
        ASSERT_TRUE(row.at("users").is_number()) << row;
        EXPECT_GE(row.at("users").get<int>(), 1) << row;
        EXPECT_NE(row.at("users").get<int>(), 65535) << row;
    }
    const auto firstRows = RowsOf(rows, first.Id());
    const auto thirdRows = RowsOf(rows, third.Id());
    ASSERT_FALSE(firstRows.empty());
    ASSERT_FALSE(thirdRows.empty());
    EXPECT_EQ(firstRows[0].at("users"), 2) << firstRows[0];
    EXPECT_EQ(thirdRows[0].at("users"), 1) << thirdRows[0];
    // kernel32.dll: at least the three children and this test.
    for (const json& row : firstRows)
        if (SamePath(row.at("name"), "kernel32.dll")) {
            EXPECT_GE(row.at("users").get<int>(), 4) << row;
        }

    // Text and CSV show nothing where JSON has null.
    const Result csv = RunCli({"modules", Pid(third.Id()), "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_NE(csv.out.find(",," + std::string("1,")), std::string::npos) << csv.out;
}

// A module whose file was replaced after it was loaded runs the code it
// loaded: its version is the loaded image's, read from the process, and not
// the one of the file now at its path.
TEST(cli_windows, AReplacedModulesVersionIsTheLoadedOnes) {
    const wintest::ScratchFolder folder("drovik-cli-loaded");
    const std::string dll = folder.File("probe.dll");
    const std::string newer = folder.File("probe-new.dll");
    const auto copy = [](const std::string& from, const std::string& to) {
        return ::CopyFileW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), TRUE) != 0;
    };
    ASSERT_TRUE(copy(wintest::ProgramFolder() + "probe_dll_1.dll", dll));
    ASSERT_TRUE(copy(wintest::ProgramFolder() + "probe_dll_2.dll", newer));
    const wintest::Child child(wintest::ChildPath(), dll);
    // As an updater does: the loaded file moved aside, the new one put in
    // its place.
    ASSERT_TRUE(::MoveFileExW(WideFromUtf8(dll).c_str(),
                              WideFromUtf8(folder.File("probe-old.dll")).c_str(), 0))
        << ::GetLastError();
    ASSERT_TRUE(::MoveFileExW(WideFromUtf8(newer).c_str(), WideFromUtf8(dll).c_str(), 0))
        << ::GetLastError();
    ASSERT_EQ(VersionDll(dll).Fixed()->dwFileVersionMS, 0x00050006u) << "the new file";

    const Result modules = RunCli({"modules", Pid(child.Id()), "--format", "json"});
    ASSERT_EQ(modules.status, 0) << modules.err;
    const json* probe = nullptr;
    const auto rows = RowsOf(Json(modules), child.Id());
    for (const json& row : rows)
        if (SamePath(row.at("name"), "probe.dll"))
            probe = &row;
    ASSERT_NE(probe, nullptr) << modules.out;
    EXPECT_EQ(probe->at("stale"), "replaced") << *probe;
    EXPECT_EQ(probe->at("version"), "1.2.3.4") << *probe;
    EXPECT_EQ(modules.err, "");

    const Result users = RunCli({"who-uses", dll, "--format", "json"});
    ASSERT_EQ(users.status, 0) << users.err;
    const auto found = RowsOf(Json(users), child.Id());
    ASSERT_EQ(found.size(), 1u) << users.out;
    EXPECT_EQ(found[0].at("version"), "1.2.3.4") << found[0];
}

// The program itself: the wide command line reaches it whole, it writes
// UTF-8 to what is no console, and its exit status is the command's.
TEST(cli_windows, ProgramTakesAndWritesNamesOutsideTheCodePage) {
    const wintest::ScratchFolder folder("버전-έκδοση");
    const std::string probe = folder.File("자료-αρχείο.exe");
    ASSERT_TRUE(::CopyFileW(WideFromUtf8(wintest::ProgramFolder() + "rc_probe.exe").c_str(),
                            WideFromUtf8(probe).c_str(), TRUE));

    const ProgramRun version = RunProgram({"version", "--format", "json", probe});
    ASSERT_EQ(version.status, 0) << version.err;
    const json documents = json::parse(version.out);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0].at("path"), probe);
    ExpectAgreesWithVersionDll(documents[0], probe);
    // Text too: the report's lines, as the properties dialog shows them.
    const ProgramRun text = RunProgram({"version", probe, probe});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("==> " + probe + " <=="), std::string::npos) << text.out;

    const wintest::Child child(folder.CopyOfChild("자식-παιδί.exe"));
    const ProgramRun uses = RunProgram({"who-uses", "자식-παιδί.EXE", "--format", "csv"});
    ASSERT_EQ(uses.status, 0) << uses.err;
    EXPECT_NE(uses.out.find(Pid(child.Id()) + ",자식-παιδί.exe," + folder.File("자식-παιδί.exe")),
              std::string::npos)
        << uses.out;

    // Its own process is in its own list.
    const ProgramRun processes = RunProgram({"processes", "--format", "json"});
    ASSERT_EQ(processes.status, 0) << processes.err;
    const auto self = RowsOf(json::parse(processes.out), processes.pid);
    ASSERT_EQ(self.size(), 1u) << processes.out;
    EXPECT_TRUE(SamePath(self[0].at("name"), "drovik-dllinfo.exe")) << self[0];

    const ProgramRun missing = RunProgram({"version", folder.File("없음.dll")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "drovik-dllinfo: " + folder.File("없음.dll") + ": cannot be opened: no such file\n");
    const ProgramRun nobody = RunProgram({"who-uses", "drovik-nobody-loads-this.dll"});
    EXPECT_EQ(nobody.status, 1) << nobody.err;
}

// Bytes for something that is no console go out unchanged, those that are no
// UTF-8 included.
TEST(cli_windows, WritesBytesUnchangedToAPipe) {
    const std::string bytes = "PID  NAME\n42   드로빅-Ελλάδα-😀.exe\n\xff\n";
    HANDLE read = nullptr, write = nullptr;
    // The write and the read happen one after the other on this thread, so the text must fit in
    // the pipe's buffer; these few bytes do.
    ASSERT_TRUE(::CreatePipe(&read, &write, nullptr, 0));
    const wintest::UniqueHandle reader(read), writer(write);
    ASSERT_TRUE(cli::WriteToHandle(writer.get(), bytes));
    // One byte of room more than expected, so that an added byte, such as a CR, shows up as a
    // difference.
    std::string got(bytes.size() + 1, '\0');
    DWORD n = 0;
    ASSERT_TRUE(::ReadFile(reader.get(), got.data(), static_cast<DWORD>(got.size()), &n, nullptr));
    EXPECT_EQ(got.substr(0, n), bytes);
}

// Set for the copy of this test program that runs in a console of its own.
constexpr wchar_t kInConsole[] = L"DROVIK_TEST_IN_CONSOLE";

// The lines of a console's screen from row `top` on, blanks at their ends
// taken off, as UTF-8.
std::vector<std::string> ScreenLines(HANDLE screen, SHORT top, SHORT bottom) {
    // Zeroed first: if the query fails, the width is 0 and each row comes back empty.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(screen, &info);
    std::vector<std::string> lines;
    // bottom itself is not read. Callers pass the cursor's row, which is the one below the text
    // when the output ended in a line feed.
    for (SHORT row = top; row < bottom; ++row) {
        std::wstring cells(static_cast<std::size_t>(info.dwSize.X), L'\0');
        DWORD n = 0;
        ::ReadConsoleOutputCharacterW(screen, cells.data(), static_cast<DWORD>(cells.size()),
                                      COORD{0, row}, &n);
        cells.resize(n);
        // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole row is
        // erased. For "ab" and two blanks it gives 1, and erasing starts at 2.
        cells.erase(cells.find_last_not_of(L' ') + 1);
        lines.push_back(Utf8FromWide(cells));
    }
    return lines;
}

// A console shows the characters the program means, whatever its code page:
// this test runs again as a child in a console without a window, where the
// program writes to the console itself and its screen is read back.
TEST(cli_windows, ProgramWritesCharactersToAConsole) {
    if (::GetEnvironmentVariableW(kInConsole, nullptr, 0) == 0) {
        const wintest::ScratchFolder folder("drovik-cli-console");
        const std::string report = folder.File("report.xml");
        std::wstring line = WideFromUtf8(
            Quoted(wintest::ProgramFolder() + "test_cli_windows.exe") +
            " --gtest_filter=cli_windows.ProgramWritesCharactersToAConsole --gtest_output=xml:" +
            Quoted(report));
        ASSERT_TRUE(::SetEnvironmentVariableW(kInConsole, L"1"));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        const bool started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                                              CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
        ::SetEnvironmentVariableW(kInConsole, nullptr);
        ASSERT_TRUE(started) << ::GetLastError();
        ::CloseHandle(info.hThread);
        const wintest::UniqueHandle process(info.hProcess);
        if (::WaitForSingleObject(process.get(), 180 * 1000) != WAIT_OBJECT_0) {
            ::TerminateProcess(process.get(), 99);
            ::WaitForSingleObject(process.get(), 10 * 1000);
        }
        DWORD code = 0;
        ::GetExitCodeProcess(process.get(), &code);
        EXPECT_EQ(code, 0u) << ReadFile(report);
        EXPECT_NE(ReadFile(report).find("tests=\"1\" failures=\"0\""), std::string::npos)
            << ReadFile(report);
        return;
    }

    const HANDLE screen = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    ASSERT_TRUE(::GetConsoleMode(screen, &mode)) << "no console in the console copy";
    // Room for every line of the report on one row.
    ASSERT_TRUE(::SetConsoleScreenBufferSize(screen, COORD{400, 200})) << ::GetLastError();
    const auto cursor = [&] {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(screen, &info);
        return info.dwCursorPosition.Y;
    };
    const auto newLine = [&] {
        if (cursor() > 0) {
            ASSERT_TRUE(cli::WriteToHandle(screen, "\n"));
        }
    };

    newLine();
    SHORT top = cursor();
    ASSERT_TRUE(cli::WriteToHandle(screen, "드로빅-Ελλάδα-😀\n"));
    EXPECT_EQ(ScreenLines(screen, top, cursor()), std::vector<std::string>{"드로빅-Ελλάδα-😀"});

    // The program, sharing this console, on a file whose report holds Korean.
    const wintest::ScratchFolder folder("버전-έκδοση");
    const std::string probe = folder.File("자료-αρχείο.exe");
    ASSERT_TRUE(::CopyFileW(WideFromUtf8(wintest::ProgramFolder() + "rc_probe.exe").c_str(),
                            WideFromUtf8(probe).c_str(), TRUE));
    const Result expected = RunCli({"version", "--format", "csv", probe});
    ASSERT_EQ(expected.status, 0) << expected.err;
    newLine();
    top = cursor();
    std::wstring line = WideFromUtf8(Quoted(wintest::ProgramFolder() + "drovik-dllinfo.exe") +
                                     " version --format csv " + Quoted(probe));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &info));
    ::CloseHandle(info.hThread);
    const wintest::UniqueHandle process(info.hProcess);
    ASSERT_EQ(::WaitForSingleObject(process.get(), 120 * 1000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 0u);
    std::vector<std::string> want = Lines(expected.out);
    // CSV lines end in CR LF; the console takes the CR as a return to the
    // line's start.
    for (std::string& l : want)
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
    EXPECT_EQ(ScreenLines(screen, top, cursor()), want);
}

} // namespace

// The Windows program comes without a manual page: its summary names none.
TEST(cli_windows, HelpNamesNoManualPage) {
    const Result r = RunCli({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: drovik-dllinfo"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("drovik-dllinfo(1)"), std::string::npos) << r.out;
}

// The system's reason is asked for in English, as the rest of the message is,
// whatever the user's language (the check runs this in a Korean locale too).
TEST(cli_windows, MessagesAreInOneLanguage) {
    const Result r = RunCli({"who-uses", "C:\\drovik\\no such folder\\missing.dll"});
    EXPECT_EQ(r.status, 2);
    const std::string prefix = "drovik-dllinfo: C:\\drovik\\no such folder\\missing.dll: ";
    ASSERT_EQ(r.err.substr(0, prefix.size()), prefix) << r.err;
    EXPECT_GT(r.err.size(), prefix.size() + 1) << r.err;
    for (const char c : r.err)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << r.err;
}

// Output that no reader takes is an error, as on Linux.
TEST(cli_windows, AClosedPipeIsAnError) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(::CreatePipe(&read, &write, &inherit, 0));
    ::CloseHandle(read); // nobody reads
    const wintest::UniqueHandle writer(write);
    const ProgramRun r = RunProgram({"processes"}, writer.get());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "drovik-dllinfo: standard output: Broken pipe\n");
}

// verify --untrusted answers which loaded code nobody vouches for: our own
// DLL unsigned, and signed by a root the system does not trust, in children
// of our own; a root given with --ca vouches for the signed one.
TEST(cli_windows, VerifyUntrustedNamesTheUnsignedAndTheUntrustedDll) {
    const wintest::ScratchFolder folder("drovik-cli-verify");
    const std::string fixtures = wintest::ProgramFolder() + "trust\\";
    const std::string signedDll = folder.File("signed-probe.dll");
    const std::string unsignedDll = folder.File("unsigned-probe.dll");
    ASSERT_TRUE(::CopyFileW(WideFromUtf8(fixtures + "signed.dll").c_str(),
                            WideFromUtf8(signedDll).c_str(), TRUE));
    ASSERT_TRUE(::CopyFileW(WideFromUtf8(fixtures + "unsigned.dll").c_str(),
                            WideFromUtf8(unsignedDll).c_str(), TRUE));
    const wintest::Child withSigned(wintest::ChildPath(), signedDll);
    const wintest::Child withUnsigned(wintest::ChildPath(), unsignedDll);

    const ProgramRun r = RunProgram({"verify", "--untrusted", "--format", "json",
                                     Pid(withSigned.Id()), Pid(withUnsigned.Id())});
    ASSERT_EQ(r.status, 0) << r.err;
    const json rows = Json(r);
    std::map<std::string, json> ours;
    for (const json& row : rows) {
        EXPECT_NE(row.at("trust"), "signed") << row;
        EXPECT_NE(row.at("trust"), "catalog") << row;
        if (SamePath(row.at("path"), signedDll) || SamePath(row.at("path"), unsignedDll))
            ours[row.at("path").get<std::string>() == signedDll ? "signed" : "unsigned"] = row;
    }
    ASSERT_EQ(ours.size(), 2u) << r.out;
    EXPECT_EQ(ours["signed"].at("trust"), "untrusted");
    EXPECT_EQ(ours["signed"].at("vouched_by"), "Drovik Test Signer");
    EXPECT_EQ(ours["signed"].at("pid"), withSigned.Id());
    EXPECT_EQ(ours["unsigned"].at("trust"), "unsigned");
    EXPECT_TRUE(ours["unsigned"].at("vouched_by").is_null()) << ours["unsigned"];
    EXPECT_EQ(ours["unsigned"].at("sha256").get<std::string>().size(), 64u);

    // The same file on disk, its root given: vouched for, so nothing is
    // left and the status is 1; without the root it is listed, status 0.
    const ProgramRun trusted =
        RunProgram({"verify", "--untrusted", signedDll, "--ca", fixtures + "root.pem"});
    EXPECT_EQ(trusted.status, 1) << trusted.out << trusted.err;
    EXPECT_EQ(trusted.out.find("signed-probe.dll"), std::string::npos) << trusted.out;
    const ProgramRun untrusted =
        RunProgram({"verify", "--untrusted", "--format", "csv", signedDll});
    EXPECT_EQ(untrusted.status, 0) << untrusted.err;
    EXPECT_NE(untrusted.out.find(",untrusted,Drovik Test Signer,"), std::string::npos)
        << untrusted.out;
}
