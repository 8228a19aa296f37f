// drovik-dllinfo: the console program. Its whole work is cli::Run; this entry
// only hands it the arguments and writes what it gives back.

#include "cli/cli.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    std::string out, err;
    const int status = cli::Run(args, out, err);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::fwrite(err.data(), 1, err.size(), stderr);
    return status;
}
