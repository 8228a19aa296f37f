// libFuzzer target for the reader of dpkg's info/*.md5sums files: any bytes
// are read without reading outside them, and each entry it keeps has 32
// lower-case hexadecimal digits and an absolute path of one line.

#include "trust/linux/dpkg_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& e : trust::dpkg::ParseMd5sums(text)) {
        if (e.digest.size() != 32 ||
            e.digest.find_first_not_of("0123456789abcdef") != std::string::npos)
            std::abort();
        if (e.path.size() < 2 || e.path[0] != '/' || e.path[1] == '/' ||
            e.path.find('\n') != std::string::npos)
            std::abort();
    }
    return 0;
}
