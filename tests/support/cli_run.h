#pragma once
// The console program run inside the test's own process, as a user runs it:
// a command line in, both streams and the exit status out.

#include "cli/cli.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace testsupport {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// args without the program's name.
inline CliResult RunCli(std::vector<std::string> args) {
    args.insert(args.begin(), "drovik-dllinfo");
    CliResult r;
    r.status = cli::Run(args, r.out, r.err);
    return r;
}

// What a run wrote to standard output, parsed as the JSON it must be.
inline nlohmann::json Json(const CliResult& r) {
    return nlohmann::json::parse(r.out);
}

} // namespace testsupport
