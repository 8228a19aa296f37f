// libFuzzer target for the reader of dpkg's info/*.list files: any bytes are
// read without reading outside them, and each path it keeps is an absolute
// path that lies inside the text.

#include "trust/linux/dpkg_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string_view path : trust::dpkg::ParseList(text)) {
        if (path.data() < text.data() || path.data() + path.size() > text.data() + text.size())
            std::abort();
        if (path.size() < 2 || path.front() != '/' || path.find('\n') != std::string_view::npos)
            std::abort();
    }
    return 0;
}
