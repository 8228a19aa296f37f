#pragma once
// Where the PE walk gets its bytes: a file read range by range, or bytes
// already in memory (the fuzzer, tests). The walk asks only for the few ranges
// it needs, so a file is never read whole and memory stays bounded whatever
// its size.

#include "common/unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace platform::verinfo {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills all of out from offset, or fails; a short read is a failure.
    virtual bool read(std::uint64_t offset, std::span<std::byte> out) = 0;
    // True for an image laid out as the loader laid it out in memory, each
    // section at its RVA, rather than as the file holds it.
    virtual bool imageLayout() const { return false; }
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::byte> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::span<std::byte> out) override;

private:
    std::span<const std::byte> bytes_;
};

// The byte ranges a FileSource asked the kernel for, in order. The benchmark
// replays them to measure the bare cost of the same reads.
using ReadTrace = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Why this thread's last FileSource could not be opened or read, for the
// messages that must give the reason: a file without a version resource and a
// file that could not be read look the same to the walk. Each FileSource::open
// starts it afresh.
struct FileFailure {
    enum class Kind { None, Open, NotRegular, Read };
    Kind kind = Kind::None;
    int error = 0; // errno of the call that failed; 0 for a file that ended early
};
FileFailure lastFileFailure();

class FileSource final : public ByteSource {
public:
    // Regular files only: a FIFO, device or directory gives nullopt without
    // ever blocking, as do missing and unreadable files.
    static std::optional<FileSource> open(const char* path, ReadTrace* trace = nullptr);

    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::span<std::byte> out) override;

private:
    FileSource(common::UniqueFd fd, std::uint64_t size, ReadTrace* trace)
        : fd_(std::move(fd)), size_(size), trace_(trace) {}

    common::UniqueFd fd_;
    std::uint64_t size_ = 0;
    ReadTrace* trace_ = nullptr;
};

} // namespace platform::verinfo
