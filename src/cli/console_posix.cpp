// The bytes pass as they are: the terminal decodes them by its locale.

#include "cli/console.h"

#include <cstdio>

namespace cli {

std::vector<std::string> CommandLine(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool Write(Stream stream, std::string_view text) {
    std::FILE* file = stream == Stream::Out ? stdout : stderr;
    const bool whole = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fflush(file) == 0 && whole;
}

} // namespace cli
