// drovik-dllinfo: the console program. Its whole work is cli::Run; this entry
// only hands it the arguments and writes what it gives back.

#include "cli/cli.h"
#include "cli/console.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args = cli::CommandLine(argc, argv);
    std::string out, err;
    const int status = cli::Run(args, out, err);
    cli::Write(cli::Stream::Out, out);
    cli::Write(cli::Stream::Err, err);
    return status;
}
