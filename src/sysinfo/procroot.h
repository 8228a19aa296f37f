#pragma once
// Where the Linux backend reads the process table from. Tests point it at
// fixture trees; the program always uses the default, /proc.

#include <string>

namespace sysinfo {

void SetProcRoot(std::string root);
const std::string& ProcRoot();

} // namespace sysinfo
