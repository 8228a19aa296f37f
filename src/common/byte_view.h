#pragma once
// A read-only window on bytes in which every read is checked against the
// window's own bounds: the version resource's reader and the picture reader
// read files whose offsets and lengths come from the file itself. They are
// widened to 64 bits before they are added and can never wrap. Numbers are
// little-endian, as both formats store them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace common {

class ByteView {
public:
    ByteView() = default;
    explicit ByteView(std::span<const std::byte> bytes) : bytes_(bytes) {}

    std::uint64_t size() const { return bytes_.size(); }
    const std::byte* data() const { return bytes_.data(); }
    std::span<const std::byte> span() const { return bytes_; }

    bool contains(std::uint64_t offset, std::uint64_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }

    std::optional<std::uint8_t> u8(std::uint64_t offset) const {
        if (!contains(offset, 1))
            return std::nullopt;
        return static_cast<std::uint8_t>(byteAt(offset));
    }

    std::optional<std::uint16_t> u16(std::uint64_t offset) const {
        if (!contains(offset, 2))
            return std::nullopt;
        return static_cast<std::uint16_t>(byteAt(offset) | byteAt(offset + 1) << 8);
    }

    std::optional<std::uint32_t> u32(std::uint64_t offset) const {
        if (!contains(offset, 4))
            return std::nullopt;
        return static_cast<std::uint32_t>(byteAt(offset)) |
               static_cast<std::uint32_t>(byteAt(offset + 1)) << 8 |
               static_cast<std::uint32_t>(byteAt(offset + 2)) << 16 |
               static_cast<std::uint32_t>(byteAt(offset + 3)) << 24;
    }

    // A child window that must lie wholly inside this one.
    std::optional<ByteView> sub(std::uint64_t offset, std::uint64_t length) const {
        if (!contains(offset, length))
            return std::nullopt;
        return ByteView(
            bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
    }

private:
    unsigned byteAt(std::uint64_t offset) const {
        return std::to_integer<unsigned>(bytes_[static_cast<std::size_t>(offset)]);
    }

    std::span<const std::byte> bytes_;
};

} // namespace common
