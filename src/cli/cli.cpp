/*
 * Turns the argument list into one call of a command function and hands back that function's exit
 * status. Run binds local variables to options and subcommands, lets CLI11 fill them, then asks
 * which subcommand was seen. Nothing is printed here: CLI11's own texts and the commands' output
 * are appended to the caller's out and err.
 */
#include "cli/cli.h"

#include "cli/commands.h"

#include <CLI/CLI.hpp>

#include <sstream>

#ifndef DROVIK_VERSION
#define DROVIK_VERSION "unknown"
#endif

namespace cli {

int Run(const std::vector<std::string>& args, std::string& out, std::string& err) {
    CLI::App app{"Which processes load which modules (executables, shared libraries, DLLs), "
                 "and what their version resources say.",
                 "drovik-dllinfo"};
    app.set_version_flag("--version", std::string("drovik-dllinfo ") + DROVIK_VERSION);
    // Exactly one command must be given; the unconditional call of Stale at the end relies on it.
    app.require_subcommand(1);
    app.footer("Exit status: 0 found, 1 found nothing, 2 usage error or a file or process that "
               "does not exist or cannot be read.\nSee drovik-dllinfo(1).");

    std::string formatName = "text";
    // The check refuses other names during the parse, so the choice of Format below can take
    // whatever is neither json nor csv as text.
    app.add_option("-f,--format", formatName, "Output form: text (aligned columns), json or csv")
        ->check(CLI::IsMember({"text", "json", "csv"}))
        ->capture_default_str();

    auto* processes = app.add_subcommand("processes", "List the running processes");
    auto* modules = app.add_subcommand("modules", "List the modules of processes, by PID or name");
    std::vector<std::string> targets;
    modules->add_option("process", targets, "A process ID or a process name")->required();
    auto* whoUses = app.add_subcommand("who-uses", "List the processes that have a file loaded");
    std::vector<std::string> files;
    whoUses->add_option("file", files, "A file's path (that file) or a bare file name")->required();
    auto* version = app.add_subcommand("version", "Print the version resource of files");
    std::vector<std::string> versionFiles;
    version->add_option("file", versionFiles, "A file's path")->required();
    auto* stale = app.add_subcommand("stale",
                                     "List the modules whose file was deleted or replaced after "
                                     "it was loaded");
    for (CLI::App* sub : {processes, modules, whoUses, version, stale})
        sub->fallthrough(); // --format may follow the command

    // The pointers borrow from args, which must stay unchanged until the parse is over.
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        // --help and --version also arrive here, as a ParseError with exit code 0 and their text
        // in o; the various nonzero codes of CLI11 all become kFailed.
        std::ostringstream o, r;
        const int code = app.exit(e, o, r);
        out += o.str();
        err += r.str();
        return code == 0 ? kFound : kFailed;
    }

    const Format format = formatName == "json"  ? Format::Json
                          : formatName == "csv" ? Format::Csv
                                                : Format::Text;
    const Streams io{out, err};
    if (*processes)
        return Processes(format, io);
    if (*modules)
        return Modules(targets, format, io);
    if (*whoUses)
        return WhoUses(files, format, io);
    if (*version)
        return Version(versionFiles, format, io);
    return Stale(format, io);
}

} // namespace cli
