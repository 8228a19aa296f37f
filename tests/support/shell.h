#pragma once
// Commands of the test's own run through the shell (a tool the test compares
// with, a package it builds), and words quoted for that shell.

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace testsupport {

// What the command writes to standard output (append " 2>&1" for both
// streams), and its exit status in status; -1 when it did not exit.
inline std::string ShellOutput(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status)
            *status = -1;
        return out;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int rc = ::pclose(pipe);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// One word for the shell, whatever it holds.
inline std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace testsupport
