#include "support/loaded_library.h"

#include <link.h>

#include <cstring>
#include <string_view>

namespace testsupport {

std::string LoadedCLibrary() {
    std::string found;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
            const std::size_t slash = path.rfind('/');
            if (slash == std::string_view::npos || !path.substr(slash + 1).starts_with("libc.so"))
                return 0;
            *static_cast<std::string*>(out) = path;
            return 1;
        },
        &found);
    return found;
}

} // namespace testsupport
