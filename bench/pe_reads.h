#pragma once
// The least reading of a PE file's version data, worked out from the file
// itself as the format defines it, with no help from the reader under test:
// the headers up to the end of the section table, and the resource span the
// header declares. Reading a version resource can take no less.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace benchsupport {

struct Range {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// Nothing when the file is no PE image with a resource section.
std::optional<std::vector<Range>> LeastReadRanges(const std::string& path);

// One open and one pread per range, nothing else; false when a read fails.
bool LeastReadsOnce(const char* path, const std::vector<Range>& ranges);

} // namespace benchsupport
