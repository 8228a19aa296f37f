#pragma once
// The report on a file's version resource, line by line: the file-properties
// dialog shows it and the console program prints it, from this one place.

#include <string>
#include <vector>

namespace report {

// Every failure (no file, no version resource, no translation) is a report of
// its own, never an error.
std::vector<std::string> VersionReport(const std::string& fileName);

} // namespace report
