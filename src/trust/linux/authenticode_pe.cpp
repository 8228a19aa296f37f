/*
 * Finds the signature in a PE file and works out which bytes it covers. ReadSignatureLayout goes
 * first: the offsets it stores tell DigestRanges which holes to leave out, and its certificate
 * table is what SignedDataEntry walks. An empty optional comes with a reason and means the file is
 * refused, while a layout whose table has length 0 means there is no signature to check. The calls
 * share no state beyond the layout passed between them.
 */
#include "trust/linux/authenticode_pe.h"

#include <array>
#include <cstring>

namespace trust::authenticode {
namespace {

// Tests the offset before subtracting it, so neither the sum nor the difference can wrap. In a
// 10-byte source, offset 6 leaves 4 bytes and is read; offset 7 leaves 3 and gives nullopt.
std::optional<std::uint32_t> Read32(platform::verinfo::ByteSource& bytes, std::uint64_t offset) {
    std::array<std::byte, 4> raw{};
    if (offset > bytes.size() || bytes.size() - offset < raw.size() || !bytes.read(offset, raw))
        return std::nullopt;
    // Puts the little-endian bytes together by shifts, so the host's byte order does not matter:
    // 50 45 00 00 becomes 0x00004550.
    return static_cast<std::uint32_t>(raw[0]) | static_cast<std::uint32_t>(raw[1]) << 8 |
           static_cast<std::uint32_t>(raw[2]) << 16 | static_cast<std::uint32_t>(raw[3]) << 24;
}

std::optional<std::uint16_t> Read16(platform::verinfo::ByteSource& bytes, std::uint64_t offset) {
    std::array<std::byte, 2> raw{};
    if (offset > bytes.size() || bytes.size() - offset < raw.size() || !bytes.read(offset, raw))
        return std::nullopt;
    return static_cast<std::uint16_t>(static_cast<unsigned>(raw[0]) | static_cast<unsigned>(raw[1])
                                                                          << 8);
}

constexpr std::uint16_t kPe32 = 0x10B;
constexpr std::uint16_t kPe32Plus = 0x20B;
constexpr std::uint32_t kSecurityDirectory = 4;
constexpr std::uint16_t kCertTypePkcsSignedData = 0x0002;
constexpr std::uint64_t kCertHeader = 8; // dwLength, wRevision, wCertificateType

} // namespace

std::optional<SignatureLayout> ReadSignatureLayout(platform::verinfo::ByteSource& bytes,
                                                   std::string& reason) {
    SignatureLayout layout;
    // An empty optional compares unequal to any number, so a file too short for these reads also
    // leaves with pe false and no reason, not as an error.
    if (Read16(bytes, 0) != 0x5A4D)
        return layout;
    const auto peOffset = Read32(bytes, 0x3C);
    if (!peOffset || Read32(bytes, *peOffset) != 0x00004550)
        return layout;
    // Widened before the addition, because a 32-bit offset near its maximum would wrap to the
    // start of the file.
    const std::uint64_t fileHeader = std::uint64_t{*peOffset} + 4;
    const auto optionalSize = Read16(bytes, fileHeader + 16);
    const std::uint64_t optional = fileHeader + 20;
    const auto magic = Read16(bytes, optional);
    if (!optionalSize || !magic || (*magic != kPe32 && *magic != kPe32Plus))
        return layout;
    layout.pe = true;

    // The fields' places differ only in the 64-bit ImageBase and the four
    // 64-bit stack and heap sizes.
    const bool plus = *magic == kPe32Plus;
    // For PE32+ the count is at optional + 108, the directories start at 112 and the security
    // entry is at 144; for PE32 the places are 92, 96 and 128.
    const std::uint64_t rvaCountAt = optional + (plus ? 108 : 92);
    const std::uint64_t directories = rvaCountAt + 4;
    layout.checksumField = optional + 64;
    layout.securityEntry = directories + 8 * kSecurityDirectory;
    const auto sizeOfHeaders = Read32(bytes, optional + 60);
    const auto rvaCount = Read32(bytes, rvaCountAt);
    // The file already counts as a PE here, so a field that cannot be read is a refusal with a
    // reason rather than "no signature".
    if (!sizeOfHeaders || !rvaCount) {
        reason = "the PE optional header is cut short";
        return std::nullopt;
    }
    layout.sizeOfHeaders = *sizeOfHeaders;
    // An optional header too small for the security entry has no signature,
    // whatever bytes happen to follow it.
    if (*rvaCount <= kSecurityDirectory ||
        layout.securityEntry + 8 > optional + std::uint64_t{*optionalSize})
        return layout;
    const auto tableOffset = Read32(bytes, layout.securityEntry);
    const auto tableSize = Read32(bytes, layout.securityEntry + 4);
    if (!tableOffset || !tableSize) {
        reason = "the PE data directories are cut short";
        return std::nullopt;
    }
    // Only a pair of zeros means unsigned. A zero size with an offset fails the minimum size
    // below; a zero offset with a size can get through here, but DigestRanges refuses it as
    // overlapping the headers.
    if (*tableOffset == 0 && *tableSize == 0)
        return layout;
    // The security entry holds a file offset, not an address in the image.
    const std::uint64_t offset = *tableOffset;
    const std::uint64_t size = *tableSize;
    if (offset > bytes.size() || size > bytes.size() - offset) {
        reason = "the certificate table lies outside the file";
        return std::nullopt;
    }
    if (size < kCertHeader) {
        reason = "the certificate table is too small for one entry";
        return std::nullopt;
    }
    // This also bounds the buffer SignedDataEntry allocates, since an entry may not be longer than
    // its table.
    if (size > kMaxCertificateTable) {
        reason = "the certificate table is larger than any signature";
        return std::nullopt;
    }
    layout.certificateTable = {offset, size};
    return layout;
}

std::optional<std::vector<ByteRange>> DigestRanges(const SignatureLayout& layout,
                                                   std::uint64_t fileSize, std::string& reason) {
    const std::uint64_t checksumEnd = layout.checksumField + 4;
    const std::uint64_t securityEnd = layout.securityEntry + 8;
    // ReadSignatureLayout places them so for any file; a layout made another
    // way must not make the ranges wrap.
    if (!layout.pe || checksumEnd > layout.securityEntry || securityEnd > fileSize) {
        reason = "the PE headers are cut short";
        return std::nullopt;
    }
    // Without a table the last range runs to the end of the file, so an unsigned PE file still
    // gets ranges.
    std::uint64_t end = fileSize;
    if (layout.certificateTable.length != 0) {
        const auto& table = layout.certificateTable;
        if (table.offset < securityEnd || table.offset > fileSize ||
            table.length > fileSize - table.offset) {
            reason = "the certificate table overlaps the PE headers";
            return std::nullopt;
        }
        // Together with the check above, this makes the table the exact tail of the file, so
        // ending the last range at its offset leaves out nothing but the table.
        if (table.offset + table.length != fileSize) {
            reason = "bytes follow the certificate table that no signature covers";
            return std::nullopt;
        }
        end = table.offset;
    }
    // With the checksum at 216, the security entry at 296 and a table at 5000, the ranges are {0,
    // 216}, {220, 76} and {304, 4696}.
    return std::vector<ByteRange>{
        {0, layout.checksumField},
        {checksumEnd, layout.securityEntry - checksumEnd},
        {securityEnd, end - securityEnd},
    };
}

std::optional<std::vector<std::byte>> SignedDataEntry(platform::verinfo::ByteSource& bytes,
                                                      const ByteRange& table, std::string& reason) {
    std::uint64_t at = 0;
    // Rounding up can carry the position past the end: a 20-byte entry filling a 20-byte table
    // moves it to 24. The first test must therefore come before the subtraction, which would wrap.
    while (at < table.length && table.length - at >= kCertHeader) {
        const auto length = Read32(bytes, table.offset + at);
        const auto type = Read16(bytes, table.offset + at + 6);
        if (!length || !type) {
            reason = "the certificate table cannot be read";
            return std::nullopt;
        }
        // The lower limit keeps the body size from wrapping and moves the walk on by at least 8
        // bytes each time, so it must end.
        if (*length < kCertHeader || *length > table.length - at) {
            reason = "a certificate table entry claims more than the table holds";
            return std::nullopt;
        }
        if (*type == kCertTypePkcsSignedData) {
            // The recorded length counts the 8-byte header, which is left out of the result.
            std::vector<std::byte> entry(static_cast<std::size_t>(*length - kCertHeader));
            if (!bytes.read(table.offset + at + kCertHeader, entry)) {
                reason = "the certificate table cannot be read";
                return std::nullopt;
            }
            return entry;
        }
        // Entries start on 8-byte boundaries.
        at += (std::uint64_t{*length} + 7) & ~std::uint64_t{7};
    }
    reason = "the certificate table holds no PKCS #7 signature";
    return std::nullopt;
}

} // namespace trust::authenticode
