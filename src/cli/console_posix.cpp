// The bytes pass as they are: the terminal decodes them by its locale.

#include "cli/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cli {

std::vector<std::string> CommandLine(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool Write(Stream stream, std::string_view text, std::string& error) {
    std::FILE* file = stream == Stream::Out ? stdout : stderr;
    errno = 0;
    // A full disk or a closed pipe shows only at the flush, when the buffer
    // is handed on.
    const bool whole = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fflush(file) == 0 && whole)
        return true;
    error = errno != 0 ? std::strerror(errno) : "write error";
    return false;
}

} // namespace cli
