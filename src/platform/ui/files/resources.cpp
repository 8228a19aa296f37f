#include "platform/ui/backend.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ui {

// Without a window back end nothing is compiled in: the pictures are read
// from the source tree's resources folder, each as <name>.bmp, the files the
// other back ends build in.
std::optional<std::vector<std::uint8_t>> ResourceBytes(std::string_view name) {
    const std::filesystem::path path =
        std::filesystem::path(DROVIK_PICTURES_DIR) / (std::string(name) + ".bmp");
    // A folder opens as a stream but fails on the first read.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
    if (file.bad())
        return std::nullopt;
    return bytes;
}

// Nor is there a window back end to install: a program that asks for one was
// built without the windows it needs.
bool InstallBackend(int& /*argc*/, char** /*argv*/) {
    throw std::logic_error("This build has no user-interface back end");
}

} // namespace ui
