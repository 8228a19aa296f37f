// drovik-dllinfo: the console program. Its whole work is cli::Run; this entry
// only hands it the arguments and writes what it gives back.

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/console.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args = cli::CommandLine(argc, argv);
    std::string out, err;
    const int status = cli::Run(args, out, err);
    // Output that did not all arrive (a full disk, a reader gone while
    // SIGPIPE is ignored) is no success: a script must not take half a report
    // for the whole.
    std::string outError, errError;
    const bool written = cli::Write(cli::Stream::Out, out, outError);
    if (!written)
        err += "drovik-dllinfo: standard output: " + outError + "\n";
    cli::Write(cli::Stream::Err, err, errError);
    return written ? status : cli::kFailed;
}
