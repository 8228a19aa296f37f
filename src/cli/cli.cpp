#include "cli/cli.h"

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/output.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>
#include <sstream>

#ifndef DROVIK_VERSION
#define DROVIK_VERSION "unknown"
#endif

namespace cli {
namespace {

// "a, b or c", as the messages list the choices.
template <typename Range, typename Text> std::string ListOf(const Range& items, Text text) {
    std::string list;
    const std::size_t count = std::size(items);
    std::size_t i = 0;
    for (const auto& item : items) {
        if (i > 0)
            list += i + 1 == count ? " or " : ", ";
        list += text(item);
        ++i;
    }
    return list;
}

std::string FormNames() {
    return ListOf(kFormats, [](const FormatName& f) { return std::string(f.name); });
}

std::string FormHelp() {
    return "Output form: " + ListOf(kFormats, [](const FormatName& f) {
               return std::string(f.name) +
                      (f.note.empty() ? "" : " (" + std::string(f.note) + ")");
           });
}

std::optional<Format> FormatNamed(const std::string& name) {
    for (const FormatName& f : kFormats)
        if (f.name == name)
            return f.format;
    return std::nullopt;
}

std::string CommandNames() {
    return ListOf(Commands(), [](const Command* c) { return std::string(c->name); });
}

bool IsFormatOption(const std::string& word) {
    return word == "-f" || word == "--format";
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
            return "--format: no form given (" + FormNames() + ")";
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

    std::string formatName(kFormats[0].name);
    const std::string formatHelp = FormHelp();
    CLI::Option* formatOption =
        app.add_option("-f,--format", formatName, formatHelp)->type_name("FORM");

    // Each command its subcommand, with what its own options are given.
    const std::span<const Command* const> commands = Commands();
    std::vector<CLI::App*> subs;
    std::vector<Arguments> given(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        CLI::App* sub = app.add_subcommand(std::string(commands[i]->name),
                                           std::string(commands[i]->description));
        commands[i]->addOptions(*sub, given[i]);
        sub->fallthrough(); // --format may follow the command
        sub->allow_extras();
        // A command's own summary shows its arguments alone: the option of
        // every command is named here.
        sub->footer("Option of every command, before or after it:\n  -f, --format FORM  " +
                    formatHelp);
        subs.push_back(sub);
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
        return UsageError(err, formatOption->count() == 0 &&
                                       std::string(e.what()).find("--format") != std::string::npos
                                   ? "--format: no form given (" + FormNames() + ")"
                                   : std::string(e.what()));
    }

    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < subs.size(); ++i)
        if (*subs[i])
            chosen = i;
    CLI::App* command = chosen ? subs[*chosen] : nullptr;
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
            return UsageError(err, word + ": unknown command (" + CommandNames() + ")");
        return UsageError(err, word + ": " + commandName + " takes no such argument", commandName);
    }
    if (command == nullptr)
        return UsageError(err, "no command given (" + CommandNames() + ")");
    const std::optional<Format> format = FormatNamed(formatName);
    if (!format)
        return UsageError(err, "--format: " + formatName + ": no such form (" + FormNames() + ")",
                          commandName);
    return commands[*chosen]->run(given[*chosen], *format, Streams{out, err});
}

} // namespace cli
