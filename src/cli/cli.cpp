#include "cli/cli.h"

#include "cli/commands.h"
#include "cli/output.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <sstream>

#ifndef DROVIK_VERSION
#define DROVIK_VERSION "unknown"
#endif

namespace cli {
namespace {

constexpr const char* kProgram = "drovik-dllinfo";
constexpr const char* kForms = "text, json or csv";

bool IsFormatOption(const std::string& word) {
    return word == "-f" || word == "--format";
}

// A usage error: one line that names what was wrong, with the program's name
// in front as every message has it (the words may be the user's own, so they
// are escaped), and where to read more. command is the one given, if any.
int UsageError(std::string& err, const std::string& what, const std::string& command = {}) {
    err += std::string(kProgram) + ": " + EscapeText(what) + "\n";
    err += "Try '" + std::string(kProgram) + (command.empty() ? "" : " " + command) +
           " --help' for more information.\n";
    return kFailed;
}

// What CLI11 leaves to us, looked at before it parses: "--" ends the
// options, so the command may follow it ("drovik-dllinfo -- modules 42");
// "--format=" with nothing after the sign would otherwise take the next word
// for its form. Empty when the words are fine, else the error.
std::string Prepare(std::vector<std::string>& words) {
    bool command = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") {
            // The command goes before the "--", where CLI11 looks for it.
            if (!command && i + 1 < words.size())
                std::swap(words[i], words[i + 1]);
            return {};
        }
        if (word == "--format=")
            return std::string("--format: no form given (") + kForms + ")";
        if (IsFormatOption(word))
            ++i;
        else if (!word.empty() && word[0] != '-')
            command = true;
    }
    return {};
}

} // namespace

int Run(const std::vector<std::string>& args, std::string& out, std::string& err) {
    CLI::App app{"Which processes load which modules (executables, shared libraries, DLLs), "
                 "and what their version resources say.",
                 kProgram};
    app.set_version_flag("--version", std::string(kProgram) + " " + DROVIK_VERSION);
    // Our own checks below name what was wrong; CLI11's would stop at the
    // first rule it knows ("A subcommand is required" for an unknown one).
    app.require_subcommand(0, 1);
    app.allow_extras();
    std::string footer = "Exit status: 0 found, 1 found nothing, 2 usage error or a file or "
                         "process that does not exist or cannot be read.";
#ifndef _WIN32
    // No manual page comes with the Windows program.
    footer += "\nSee drovik-dllinfo(1).";
#endif
    app.footer(footer);

    std::string formatName = "text";
    const std::string formatHelp = std::string("Output form: text (aligned columns, the "
                                               "default), json or csv");
    CLI::Option* formatOption =
        app.add_option("-f,--format", formatName, formatHelp)->type_name("FORM");

    auto* processes = app.add_subcommand("processes", "List the running processes");
    auto* modules = app.add_subcommand("modules", "List the modules of processes, by PID or name");
    std::vector<std::string> targets;
    modules->add_option("process", targets, "A process ID or a process name");
    auto* whoUses = app.add_subcommand("who-uses", "List the processes that have a file loaded");
    std::vector<std::string> files;
    whoUses->add_option("file", files, "A file's path (that file) or a bare file name");
    auto* version = app.add_subcommand("version", "Print the version resource of files");
    std::vector<std::string> versionFiles;
    version->add_option("file", versionFiles, "A file's path");
    auto* stale = app.add_subcommand("stale",
                                     "List the modules whose file was deleted or replaced after "
                                     "it was loaded");
    for (CLI::App* sub : {processes, modules, whoUses, version, stale}) {
        sub->fallthrough(); // --format may follow the command
        sub->allow_extras();
        // A command's own summary shows its arguments alone: the option of
        // every command is named here.
        sub->footer("Option of every command, before or after it:\n  -f, --format FORM  " +
                    formatHelp);
    }

    std::vector<std::string> words = args;
    if (const std::string problem = Prepare(words); !problem.empty())
        return UsageError(err, problem);
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        std::ostringstream o, r;
        const int code = app.exit(e, o, r);
        if (code == 0) { // --help, --version
            out += o.str();
            err += r.str();
            return kFound;
        }
        // What is left is --format given twice, or without its value.
        if (formatOption->count() > 1)
            return UsageError(err, "--format: given more than once");
        return UsageError(err, formatOption->count() == 0 && std::string(e.what()).find("--format") != std::string::npos
                                   ? std::string("--format: no form given (") + kForms + ")"
                                   : std::string(e.what()));
    }

    CLI::App* command = nullptr;
    for (CLI::App* sub : {processes, modules, whoUses, version, stale})
        if (*sub)
            command = sub;
    const std::string commandName = command != nullptr ? command->get_name() : "";

    // Words nobody took: an option we do not have, a command we do not have,
    // or an argument a command does not take.
    std::vector<std::string> extras = app.remaining();
    if (command != nullptr) {
        const std::vector<std::string> own = command->remaining();
        extras.insert(extras.end(), own.begin(), own.end());
    }
    extras.erase(std::remove(extras.begin(), extras.end(), "--"), extras.end());
    if (!extras.empty()) {
        const std::string& word = extras.front();
        if (word.size() > 1 && word[0] == '-')
            return UsageError(err, word + ": unknown option", commandName);
        if (command == nullptr)
            return UsageError(err, word + ": unknown command (processes, modules, who-uses, "
                                          "version or stale)");
        return UsageError(err, word + ": " + commandName + " takes no such argument", commandName);
    }
    if (command == nullptr)
        return UsageError(err, "no command given (processes, modules, who-uses, version or stale)");
    if (formatName != "text" && formatName != "json" && formatName != "csv")
        return UsageError(err, "--format: " + formatName + ": no such form (" + kForms + ")",
                          commandName);
    if (command == modules && targets.empty())
        return UsageError(err, "modules: no process given (a process ID or name)", commandName);
    if (command == whoUses && files.empty())
        return UsageError(err, "who-uses: no file given (a path or a file name)", commandName);
    if (command == version && versionFiles.empty())
        return UsageError(err, "version: no file given", commandName);

    const Format format = formatName == "json"  ? Format::Json
                          : formatName == "csv" ? Format::Csv
                                                : Format::Text;
    const Streams io{out, err};
    if (command == processes)
        return Processes(format, io);
    if (command == modules)
        return Modules(targets, format, io);
    if (command == whoUses)
        return WhoUses(files, format, io);
    if (command == version)
        return Version(versionFiles, format, io);
    return Stale(format, io);
}

} // namespace cli
