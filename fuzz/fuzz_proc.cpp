// libFuzzer target for the /proc text parsers. The first byte picks the parser,
// the rest is the file's text; every parser must accept any bytes without reading
// outside them, and the quick maps scan must agree with the full one.

#include "sysinfo/linux/proc_parse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sysinfo::procfs;
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    switch (data[0] % 3) {
    case 0: {
        if (const auto s = ParseStat(text)) {
            // The name is a slice of the input.
            if (s->comm.data() < text.data() ||
                s->comm.data() + s->comm.size() > text.data() + text.size())
                std::abort();
        }
        break;
    }
    case 1: {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> full, quick;
        ForEachMapping(text, [&](const Mapping& m) {
            if (m.end < m.start)
                std::abort();
            if (m.inode != 0)
                full.emplace_back(m.dev, m.inode);
            if (IsFileMapping(m) && DecodeMapsPath(m.path).size() > m.path.size())
                std::abort();
        });
        ForEachMappedInode(
            text, [&](std::uint64_t dev, std::uint64_t inode) { quick.emplace_back(dev, inode); });
        // The quick scan skips checks the full parser makes, so it may see more
        // lines, but every line the full parser accepts must be among them.
        std::size_t j = 0;
        for (const auto& f : full) {
            while (j < quick.size() && quick[j] != f)
                ++j;
            if (j == quick.size())
                std::abort();
            ++j;
        }
        break;
    }
    case 2:
        (void)DecodeMapsPath(text);
        break;
    }
    return 0;
}
