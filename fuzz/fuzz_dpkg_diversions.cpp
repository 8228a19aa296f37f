// libFuzzer target for the readers of dpkg's diversions and status files
// (the first byte picks one): any bytes are read without reading outside
// them, and what they keep is whole: a diversion from one absolute path to
// another by a named package, a package with a name and a version.

#include "trust/linux/dpkg_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        for (const auto& d : trust::dpkg::ParseDiversions(text))
            if (d.from.empty() || d.from[0] != '/' || d.to.empty() || d.to[0] != '/' ||
                d.from == d.to || d.package.empty())
                std::abort();
    } else {
        for (const auto& p : trust::dpkg::ParseStatus(text))
            if (p.name.empty() || p.version.empty())
                std::abort();
    }
    return 0;
}
