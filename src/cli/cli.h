#pragma once
// The console program's command line: parses it, runs the command and gives
// the exit status, with what goes to standard output and standard error
// collected in out and err (the program's entry writes them, in the form its
// system wants).

#include <string>
#include <vector>

namespace cli {

// args[0] is the program's name, as in argv.
int Run(const std::vector<std::string>& args, std::string& out, std::string& err);

} // namespace cli
