// Our PE version reader against the real version.dll (CI: Wine's), asked
// through the program's calls over its wide functions, file by file and
// query by query: every query the file-properties report makes, and
// a few spellings of the same paths. Stops at the first difference, printing
// the file, the query and both answers.
//
//   version_diff <folder or file>...
//
// Every file of each folder is read, PE or not. Each argument must hold at
// least one file with version data: a comparison of files that have none
// would agree on nothing and pass. The reader picks the
// language entry for the user's language, which it takes from the locale
// variables; version.dll takes Windows' user interface language. The two must
// agree (under Wine both follow LANG), or the comparison would mean nothing.
// Paths and texts are UTF-8 on both sides, whatever the ANSI code page.

#include "common/wide_text.h"
#include "platform/version/language.h"
#include "platform/version/version.h"
#include "platform/version/version_reader.h"
#include "platform/version/version_tree.h"

#include "common/windows_api.h"
// <winver.h> and <shellapi.h> need the types of <windows.h>.
#include <shellapi.h>
#include <winver.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

namespace verinfo = platform::verinfo;

// Where version.dll itself answers against its documentation, the file and
// query stay listed here with the evidence. A listed difference that no
// longer shows fails the run, so the entry goes once the platform is fixed.
struct KnownDifference {
    const char* file;  // file name, any folder
    const char* query; // as printed
    const char* why;
};
const std::vector<KnownDifference> kKnownDifferences = {};

const char* const kReportKeys[] = {
    "CompanyName",      "FileDescription", "FileVersion",     "InternalName",
    "OriginalFilename", "LegalCopyright",  "LegalTrademarks", "ProductDescription",
    "ProductName",      "ProductVersion",  "Comments"};

// One answer to a query, in the terms the report uses it.
struct Answer {
    bool found = false;
    std::string value; // text up to its NUL, or what the report reads, in words
    std::optional<unsigned> length;
    bool operator==(const Answer&) const = default;
};

std::string Show(const Answer& a) {
    if (!a.found)
        return "(none)";
    return "\"" + a.value + "\"" +
           (a.length ? " (length " + std::to_string(*a.length) + ")" : std::string());
}

std::string Hex(const void* data, std::size_t length) {
    std::string out;
    char byte[3];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(byte, sizeof byte, "%02X", static_cast<const unsigned char*>(data)[i]);
        out += byte;
    }
    return out;
}

enum class Kind { Text, Translation, Fixed };

// The version data of one file as one side holds it, with that side's query.
class Side {
public:
    virtual ~Side() = default;
    virtual bool Load(const std::string& path) = 0; // false: no version data
    virtual bool Query(const char* path, const void** value, unsigned* length) const = 0;

    // What the report takes from the answer: a translation too short for one
    // entry counts as none, whether the query failed or answered with the
    // short length. The root's value is compared with its length, whole or
    // not: version.dll answers a short or missing fixed part with the length
    // it has.
    Answer Ask(const std::string& path, Kind kind) const {
        const void* value = nullptr;
        unsigned length = 0;
        Answer answer;
        if (!Query(path.c_str(), &value, &length) || value == nullptr)
            return answer;
        switch (kind) {
        case Kind::Text:
            // Both count UTF-16 units, as the value is stored.
            answer.found = true;
            answer.value = static_cast<const char*>(value);
            answer.length = length;
            break;
        case Kind::Translation:
            if (length >= 4) {
                answer.found = true;
                answer.value = Hex(value, 4);
            }
            break;
        case Kind::Fixed:
            // The length too: a short or missing fixed part is answered with
            // the length it has, which the console program's JSON goes by.
            answer.found = true;
            answer.length = length;
            if (length >= sizeof(VS_FIXEDFILEINFO)) {
                VS_FIXEDFILEINFO fixed;
                std::memcpy(&fixed, value, sizeof fixed);
                answer.value = "flags " + std::to_string(fixed.dwFileFlags & fixed.dwFileFlagsMask);
            } else {
                answer.value = "short";
            }
            break;
        }
        return answer;
    }
};

class VersionDll final : public Side {
public:
    bool Load(const std::string& path) override {
        platform::DWORD handle = 0;
        const platform::DWORD size = platform::GetFileVersionInfoSizeA(path.c_str(), &handle);
        data_.assign(size, '\0');
        return size != 0 && platform::GetFileVersionInfoA(path.c_str(), 0, size, data_.data());
    }
    bool Query(const char* path, const void** value, unsigned* length) const override {
        void* found = nullptr;
        platform::UINT len = 0;
        if (!platform::VerQueryValueA(data_.data(), path, &found, &len))
            return false;
        *value = found;
        *length = len;
        return true;
    }

private:
    std::vector<char> data_;
};

class OurReader final : public Side {
public:
    explicit OurReader(std::uint16_t language) : language_(language) {}
    bool Load(const std::string& path) override {
        const std::uint32_t size = verinfo::fileVersionInfoSize(path.c_str(), language_);
        data_.assign(size, std::byte{0});
        return size != 0 && verinfo::fileVersionInfo(path.c_str(), language_, data_);
    }
    bool Query(const char* path, const void** value, unsigned* length) const override {
        const auto found = verinfo::queryValue(data_.data(), path);
        if (!found)
            return false;
        *value = found->data;
        *length = found->length;
        return true;
    }

private:
    std::uint16_t language_;
    // A text query writes its copy into the buffer, as version.dll's does.
    mutable std::vector<std::byte> data_;
};

struct Totals {
    int files = 0;
    int withVersion = 0;
    int queries = 0;
    int known = 0;
    std::vector<bool> knownSeen = std::vector<bool>(kKnownDifferences.size());
};

const KnownDifference* Known(const std::string& name, const std::string& query) {
    for (const KnownDifference& k : kKnownDifferences)
        if (::_stricmp(k.file, name.c_str()) == 0 && query == k.query)
            return &k;
    return nullptr;
}

// false ends the run.
bool Compare(const std::string& path, const std::string& name, const std::string& query,
             const Answer& dll, const Answer& ours, Totals& totals) {
    ++totals.queries;
    const KnownDifference* known = Known(name, query);
    if (dll == ours && known == nullptr)
        return true;
    if (dll != ours && known != nullptr) {
        ++totals.known;
        totals.knownSeen[static_cast<std::size_t>(known - kKnownDifferences.data())] = true;
        std::printf("known difference: %s %s: version.dll %s, ours %s (%s)\n", path.c_str(),
                    query.c_str(), Show(dll).c_str(), Show(ours).c_str(), known->why);
        return true;
    }
    if (known != nullptr)
        std::printf("FAIL %s %s: listed as a known difference, but both answer %s; remove "
                    "it from the list\n",
                    path.c_str(), query.c_str(), Show(dll).c_str());
    else
        std::printf("FAIL %s\n  query       %s\n  version.dll %s\n  our reader  %s\n", path.c_str(),
                    query.c_str(), Show(dll).c_str(), Show(ours).c_str());
    return false;
}

// For a file named on its own, the translation version.dll chose is printed,
// so the log shows which language each locale got.
bool CompareFile(const std::string& path, const std::string& name, std::uint16_t language,
                 Totals& totals, bool show = false) {
    VersionDll dll;
    OurReader ours(language);
    const bool dllHas = dll.Load(path);
    const bool oursHas = ours.Load(path);
    ++totals.files;
    const Answer dllData{dllHas, "present", {}}, ourData{oursHas, "present", {}};
    if (!Compare(path, name, "version data", dllData, ourData, totals))
        return false;
    if (!dllHas || !oursHas)
        return true;
    ++totals.withVersion;

    auto ask = [&](const std::string& query, Kind kind) {
        return Compare(path, name, query, dll.Ask(query, kind), ours.Ask(query, kind), totals);
    };
    const std::string translationPath = "\\VarFileInfo\\Translation";
    if (!ask(translationPath, Kind::Translation) || !ask("\\", Kind::Fixed))
        return false;
    // The same paths spelled otherwise: parts split on "\", empty parts
    // skipped, keys without regard to case.
    for (const char* variant : {"VarFileInfo\\Translation", "\\\\VarFileInfo\\\\Translation\\",
                                "\\varfileinfo\\TRANSLATION"})
        if (!ask(variant, Kind::Translation))
            return false;
    if (!ask("", Kind::Fixed) || !ask("\\\\", Kind::Fixed))
        return false;

    // The report's prefix comes from the first translation entry.
    const void* value = nullptr;
    unsigned length = 0;
    if (!dll.Query(translationPath.c_str(), &value, &length) || length < 4)
        return true;
    std::uint16_t entry[2];
    std::memcpy(entry, value, sizeof entry);
    if (show)
        std::printf("%s: translation %04X %04X\n", path.c_str(), entry[0], entry[1]);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", entry[0], entry[1]);
    for (const char* key : kReportKeys)
        if (!ask(prefix + std::string(key), Kind::Text))
            return false;
    return true;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(common::WideFromUtf8(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(common::Utf8FromWide(found.cFileName));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool IsFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(common::WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The arguments as UTF-8: read wide, so names outside the ANSI code page
// arrive whole.
std::vector<std::string> Arguments() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<std::string> arguments;
    for (int i = 0; argv != nullptr && i < argc; ++i)
        arguments.push_back(common::Utf8FromWide(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

int main() {
    const std::vector<std::string> argv = Arguments();
    const int argc = static_cast<int>(argv.size());
    if (argc < 2) {
        std::fprintf(stderr, "usage: version_diff <folder or file>...\n");
        return 2;
    }
    const std::uint16_t language = verinfo::userLanguage();
    const LANGID windowsLanguage = ::GetUserDefaultUILanguage();
    if (language != windowsLanguage) {
        std::printf("FAIL the locale variables give language %04X, Windows %04X: set LANG and "
                    "LC_ALL to one locale\n",
                    language, windowsLanguage);
        return 2;
    }
    std::printf("language %04X, ANSI code page %u\n", language, ::GetACP());

    Totals totals;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const int withVersionBefore = totals.withVersion;
        if (IsFolder(argument)) {
            const std::vector<std::string> names = FilesIn(argument);
            if (names.empty()) {
                std::printf("FAIL no files in %s\n", argument.c_str());
                return 1;
            }
            for (const std::string& name : names)
                if (!CompareFile(argument + "\\" + name, name, language, totals))
                    return 1;
            std::printf("%s: %zu files, %d with version data\n", argument.c_str(), names.size(),
                        totals.withVersion - withVersionBefore);
        } else {
            const std::size_t slash = argument.find_last_of("\\/:");
            const std::string name =
                slash == std::string::npos ? argument : argument.substr(slash + 1);
            if (!CompareFile(argument, name, language, totals, true))
                return 1;
        }
        if (totals.withVersion == withVersionBefore) {
            std::printf("FAIL no file with version data in %s: nothing was compared\n",
                        argument.c_str());
            return 1;
        }
    }
    // A known difference whose file was not compared at all proves nothing
    // either way: its folder is no longer passed, or the file is gone.
    for (std::size_t i = 0; i < kKnownDifferences.size(); ++i)
        if (!totals.knownSeen[i]) {
            std::printf("FAIL known difference %s %s was not seen\n", kKnownDifferences[i].file,
                        kKnownDifferences[i].query);
            return 1;
        }
    std::printf("version_diff: %d files, %d with version data, %d queries agree, %d known "
                "differences\n",
                totals.files, totals.withVersion, totals.queries - totals.known, totals.known);
    return 0;
}
