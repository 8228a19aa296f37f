#include "platform/version/file_kind.h"

#include "platform/version/byte_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace platform {
namespace {

constexpr std::size_t kDosHeaderSize = 0x40;
constexpr std::size_t kLfanewOffset = 0x3c;

bool MarkIs(std::span<const std::byte> head, std::string_view mark) {
    if (head.size() < kDosHeaderSize + mark.size() + 1)
        return false;
    return std::memcmp(head.data() + kDosHeaderSize, mark.data(), mark.size()) == 0 &&
           head[kDosHeaderSize + mark.size()] == std::byte{0};
}

} // namespace

FileKind FileKindOf(std::span<const std::byte> head, bool peSignatureSeen) {
    const auto starts = [&](std::string_view magic) {
        return head.size() >= magic.size() &&
               std::memcmp(head.data(), magic.data(), magic.size()) == 0;
    };
    if (starts("\x7f" "ELF"))
        return FileKind::Elf;
    if (!starts("MZ") || !peSignatureSeen)
        return FileKind::Unknown;
    if (MarkIs(head, "Wine builtin DLL"))
        return FileKind::WineBuiltin;
    if (MarkIs(head, "Wine placeholder DLL"))
        return FileKind::WinePlaceholder;
    return FileKind::Pe;
}

FileKind ReadFileKind(const std::string& path) {
    auto source = verinfo::FileSource::open(path.c_str());
    return source ? ReadFileKind(*source) : FileKind::Unknown;
}

FileKind ReadFileKind(verinfo::ByteSource& bytes) {
    verinfo::ByteSource* const source = &bytes;
    std::array<std::byte, kFileKindHeadSize> head{};
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(source->size(), head.size()));
    if (n < 4 || !source->read(0, std::span(head).first(n)))
        return FileKind::Unknown;
    const std::span<const std::byte> got = std::span(head).first(n);
    bool pe = false;
    if (n >= kLfanewOffset + 4 && std::memcmp(got.data(), "MZ", 2) == 0) {
        std::uint32_t lfanew = 0;
        for (int i = 3; i >= 0; --i)
            lfanew = (lfanew << 8) | std::to_integer<std::uint32_t>(got[kLfanewOffset + i]);
        std::array<std::byte, 4> signature{};
        pe = lfanew <= source->size() && source->size() - lfanew >= 4 &&
             source->read(lfanew, signature) && std::memcmp(signature.data(), "PE\0\0", 4) == 0;
    }
    return FileKindOf(got, pe);
}

const char* FileKindName(FileKind kind) {
    switch (kind) {
    case FileKind::Elf:
        return "elf";
    case FileKind::Pe:
        return "pe";
    case FileKind::WineBuiltin:
        return "wine-builtin";
    case FileKind::WinePlaceholder:
        return "wine-placeholder";
    case FileKind::Unknown:
        break;
    }
    return "";
}

} // namespace platform
