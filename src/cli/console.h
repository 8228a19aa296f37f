#pragma once
// The console program's edge with its system: the command line it was given
// and the streams it writes, both as UTF-8 whatever the system keeps them in.

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The program's arguments, its name first. argc and argv are main's; Windows
// takes the wide command line instead, which holds what the ANSI code page
// cannot.
std::vector<std::string> CommandLine(int argc, char** argv);

enum class Stream { Out, Err };
// Writes all of a UTF-8 text; false when the stream took less, with the
// system's reason in error (in English on every system, as our own messages).
bool Write(Stream stream, std::string_view text, std::string& error);

} // namespace cli
