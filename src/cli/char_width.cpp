/*
 * Looks a character up by binary search in a table of ranges, and gives one column to whatever no
 * range holds.
 */
#include "cli/char_width.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace cli {
namespace {

struct WidthRange {
    std::uint32_t first;
    std::uint32_t last;
    int width;
};

// Must be sorted by first, without overlaps: the search tests one range alone, the last that
// starts at or before the character.
constexpr WidthRange kRanges[] = {
#include "cli/char_width_table.inc"
};

} // namespace

int CharWidth(char32_t c) {
    // Most of what is measured is plain ASCII: no search for it.
    if (c >= 0x20 && c < 0x7F)
        return 1;
    const auto it = std::upper_bound(std::begin(kRanges), std::end(kRanges), std::uint32_t{c},
                                     [](std::uint32_t value, const WidthRange& range) {
                                         return value < range.first;
                                     });
    if (it == std::begin(kRanges))
        return 1;
    const WidthRange& range = *std::prev(it);
    return c <= range.last ? range.width : 1;
}

const char* CharWidthUnicodeVersion() {
    return DROVIK_CHAR_WIDTH_UNICODE;
}

} // namespace cli
