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

// A steady clock in seconds from some fixed moment, for how long a run took.
// On Windows QueryPerformanceCounter: std::chrono's clocks there come from
// winpthreads, whose clock functions import SetSystemTime and more besides.
double SteadySeconds();

// The name, in the folder of path, of the temporary file WriteWholeFile writes:
// hidden, and not ending in .prom, so that a collector reading a folder's
// *.prom files never takes it for one.
std::string TemporaryBeside(const std::string& path);
// Puts text in the file at path whole or not at all, for a reader that may
// look at any moment: written to TemporaryBeside(path), flushed to the disk,
// readable by all (0644 on POSIX), then renamed over path. On a failure the
// temporary file is removed, path is left as it was, and error says why.
bool WriteWholeFile(const std::string& path, std::string_view text, std::string& error);

} // namespace cli
