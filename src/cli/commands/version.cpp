// version: a file's version resource, read by the program's own reader; as
// text the report the file-properties dialog shows.

#include "cli/command_support.h"
#include "cli/commands.h"
#include "platform/version/byte_source.h"
#include "platform/version/version_details.h"
#include "report/version_report.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

namespace cli::commands {
namespace {

using sysinfo::DWORD;

constexpr std::string_view kName = "version";

// Whether a file can be read at all, and why not: "no version resource" is
// an answer, a missing file is an error. The reader's own opening refuses
// what is no regular file (a FIFO would block) the same way on every system.
bool CheckReadable(const std::string& file, Streams io) {
    using platform::verinfo::FileFailure;
    // The opened source is a temporary that is gone once the condition is evaluated: this is only
    // a test, and the file is read later by its path.
    if (platform::verinfo::FileSource::open(file.c_str()))
        return true;
    // Must be fetched before the reader opens anything else, as it tells of the last failure only.
    const FileFailure failure = platform::verinfo::lastFileFailure();
    // Windows refuses to open a folder as a file with "no permission".
    std::error_code ignored;
    // The u8string makes the path be read as UTF-8 on Windows too, rather than in the system's
    // code page. With the error_code overload a failed query gives false instead of throwing, and
    // the reason then comes from failure.error.
    const bool folder = std::filesystem::is_directory(
        std::filesystem::path(std::u8string(file.begin(), file.end())), ignored);
    std::string reason;
    if (failure.kind == FileFailure::Kind::NotRegular || folder)
        reason = "not a regular file";
    else if (failure.error == ENOENT)
        reason = "no such file";
    else if (failure.error == EACCES || failure.error == EPERM)
        reason = "no permission";
    else
        reason = std::strerror(failure.error);
    Message(io, file, "cannot be opened: " + reason);
    return false;
}

// Why a file that could be opened gave no version data, when it was a read
// that failed rather than the file's contents.
std::optional<std::string> ReadFailure() {
    using platform::verinfo::FileFailure;
    // Reads what the last use of the reader left behind, so it must be called straight after
    // ReadVersionDetails. Any kind but Read gives nullopt, which Run reports as a file with no
    // version resource.
    const FileFailure failure = platform::verinfo::lastFileFailure();
    if (failure.kind != FileFailure::Kind::Read)
        return std::nullopt;
    // An error of 0 means that the system reported no fault, yet fewer bytes came than expected.
    return std::string("read error: ") + (failure.error != 0
                                              ? std::strerror(failure.error)
                                              : "the file became shorter while it was read");
}

// Gives four upper-case digits with leading zeros: 0x409 becomes "0409". The mask keeps the low 16
// bits, so the text and its ending zero take five of the eight bytes whatever the value.
std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xffffu);
    return text;
}

nlohmann::ordered_json FixedJson(const platform::VS_FIXEDFILEINFO& f) {
    using namespace platform;
    nlohmann::ordered_json flags = nlohmann::ordered_json::array();
    // Only flags that the mask marks as valid are named. With a mask of 0x01 and flags of 0x03,
    // the names are just "debug", while file_flags below still gives the raw 3.
    const DWORD set = f.dwFileFlags & f.dwFileFlagsMask;
    const std::pair<DWORD, const char*> names[] = {{VS_FF_DEBUG, "debug"},
                                                   {VS_FF_PRERELEASE, "prerelease"},
                                                   {VS_FF_PATCHED, "patched"},
                                                   {VS_FF_PRIVATEBUILD, "private_build"},
                                                   {VS_FF_INFOINFERRED, "info_inferred"},
                                                   {VS_FF_SPECIALBUILD, "special_build"}};
    for (const auto& [flag, name] : names)
        if (set & flag)
            flags.push_back(name);
    // The high half of the date is widened to 64 bits before the shift, as shifting a 32-bit value
    // by 32 is undefined. Halves of 1 and 2 give 4294967298.
    return {{"file_version", FormatVersion(f.dwFileVersionMS, f.dwFileVersionLS)},
            {"product_version", FormatVersion(f.dwProductVersionMS, f.dwProductVersionLS)},
            {"file_flags_mask", f.dwFileFlagsMask},
            {"file_flags", f.dwFileFlags},
            {"flags", flags},
            {"file_os", f.dwFileOS},
            {"file_type", f.dwFileType},
            {"file_subtype", f.dwFileSubtype},
            {"file_date", (std::uint64_t{f.dwFileDateMS} << 32) | f.dwFileDateLS}};
}

void AddOptions(CLI::App& sub, Arguments& args) {
    sub.add_option("file", args.operands, "A file's path");
}

// Handles each file by itself, so one that fails does not stop the rest. Text is written as the
// files are read, while CSV rows and JSON documents are gathered and written after the loop.
int Run(const Arguments& args, Format format, Streams io) {
    const std::vector<std::string>& files = args.operands;
    if (files.empty())
        return UsageError(io.err, std::string(kName) + ": no file given", kName);
    int status = kNothing;
    bool anyFound = false;
    nlohmann::ordered_json documents = nlohmann::ordered_json::array();
    Table csv{{{"path", "path"},
               {"language", "language"},
               {"code_page", "code_page"},
               {"name", "name"},
               {"value", "value"}},
              {}};
    for (const std::string& file : files) {
        // Done first so that a missing or unreadable file counts as a failure and gets no output,
        // not even a heading.
        if (!CheckReadable(file, io)) {
            status = kFailed;
            continue;
        }
        const auto details = platform::ReadVersionDetails(file);
        if (details) {
            // No details can mean two things: a failed read, which is an error and ends the work
            // on this file, or a file that simply has no version resource, which gets a message
            // and goes on to the output below.
            anyFound = true;
        } else if (const auto failure = ReadFailure()) {
            Message(io, file, *failure);
            status = kFailed;
            continue;
        } else {
            Message(io, file, "no version resource");
        }
        if (format == Format::Text) {
            // A value may hold line breaks (some copyrights end their lines
            // with CR LF) or a terminal's commands: each line stays one line.
            if (files.size() > 1)
                io.out += "==> " + EscapeText(file) + " <==\n";
            // The report is made from the path, not from details, which serves the text form only
            // for the message and the exit status.
            for (const std::string& line : report::VersionReport(file))
                io.out += EscapeText(line) + "\n";
            if (files.size() > 1)
                io.out += "\n";
            continue;
        }
        if (format == Format::Csv) {
            // A file without version data has no rows in CSV, whereas JSON still gives it a
            // document.
            if (!details)
                continue;
            // One row for each string of each translation. The fixed file information does not
            // appear in this form, and a translation without strings leaves no row.
            for (const auto& t : details->translations)
                for (const auto& [name, value] : t.strings)
                    csv.rows.push_back(
                        {file, Hex4(t.language), std::int64_t{t.codePage}, name, value});
            continue;
        }
        nlohmann::ordered_json document = {{"path", file}};
        // A default-made JSON value is null, so the key is present even when the file has no fixed
        // information.
        document["fixed_file_info"] =
            details && details->fixed ? FixedJson(*details->fixed) : nlohmann::ordered_json();
        nlohmann::ordered_json translations = nlohmann::ordered_json::array();
        if (details)
            for (const auto& t : details->translations) {
                // Made an object from the start, so a translation without strings shows {} rather
                // than null. Should a name come twice, its last value stays here, while CSV has a
                // row for each.
                nlohmann::ordered_json strings = nlohmann::ordered_json::object();
                for (const auto& [name, value] : t.strings)
                    strings[name] = value;
                translations.push_back({{"language", t.language},
                                        {"language_hex", Hex4(t.language)},
                                        {"code_page", t.codePage},
                                        {"listed", t.listed},
                                        {"strings", strings}});
            }
        document["translations"] = translations;
        documents.push_back(std::move(document));
    }
    // The array is written even when no file gave a document, as []. The replace handler puts
    // U+FFFD in place of bytes that are not valid UTF-8; the default one would throw on a stray
    // byte in a path or value.
    if (format == Format::Json)
        io.out +=
            documents.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    else if (format == Format::Csv)
        io.out += Render(csv, format);
    // status is kFailed if any file failed and kNothing otherwise; whether any file had version
    // data is joined to it only here.
    return Worst(status, anyFound ? kFound : kNothing);
}

} // namespace

constexpr Command kVersion{kName, "Print the version resource of files", AddOptions, Run};

} // namespace cli::commands
