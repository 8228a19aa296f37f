#include "pe_reads.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace benchsupport {
namespace {

template <class T> bool Field(const std::vector<char>& bytes, std::uint64_t offset, T& value) {
    if (offset > bytes.size() || sizeof value > bytes.size() - offset)
        return false;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return true;
}

} // namespace

std::optional<std::vector<Range>> LeastReadRanges(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    std::uint32_t pe = 0;
    std::uint16_t sections = 0, optionalSize = 0, magic = 0;
    if (!Field(bytes, 0x3C, pe) || !Field(bytes, pe + 6, sections) ||
        !Field(bytes, pe + 20, optionalSize))
        return std::nullopt;
    const std::uint64_t optional = pe + 24;
    if (!Field(bytes, optional, magic))
        return std::nullopt;
    const bool pe32plus = magic == 0x20B;
    const std::uint64_t resourceEntry = optional + (pe32plus ? 112 : 96) + 2 * 8;
    std::uint32_t resourceRva = 0, resourceSize = 0;
    if (!Field(bytes, resourceEntry, resourceRva) || !Field(bytes, resourceEntry + 4, resourceSize))
        return std::nullopt;
    const std::uint64_t table = optional + optionalSize;
    for (std::uint16_t i = 0; i < sections; ++i) {
        const std::uint64_t header = table + 40u * i;
        std::uint32_t address = 0, rawSize = 0, rawOffset = 0;
        if (!Field(bytes, header + 12, address) || !Field(bytes, header + 16, rawSize) ||
            !Field(bytes, header + 20, rawOffset))
            return std::nullopt;
        if (resourceSize != 0 && resourceRva >= address && resourceRva - address < rawSize)
            return std::vector<Range>{{0, table + 40u * sections},
                                      {rawOffset + (resourceRva - address), resourceSize}};
    }
    return std::nullopt;
}

bool LeastReadsOnce(const char* path, const std::vector<Range>& ranges) {
    // Kept between calls, as a reader's own buffer would be reused.
    static std::vector<char> bytes;
    for (const auto& range : ranges)
        if (range.length > bytes.size())
            bytes.resize(range.length);
    const int fd = ::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bool ok = true;
    for (const auto& [offset, length] : ranges)
        if (::pread(fd, bytes.data(), length, static_cast<off_t>(offset)) !=
            static_cast<ssize_t>(length))
            ok = false;
    ::close(fd);
    benchmark::DoNotOptimize(bytes.data());
    return ok;
}

} // namespace benchsupport
