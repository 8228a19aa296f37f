#pragma once
// Where a PE file keeps its Authenticode signature and which of its bytes the
// signature covers. Every offset and size here comes from the file itself, so
// each is checked against the file's real size before it is used; nothing is
// read beyond what the byte source holds.

#include "platform/version/byte_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trust::authenticode {

// A signed data entry (WIN_CERTIFICATE) is never this large in practice; a
// larger one is refused rather than read into memory.
inline constexpr std::uint64_t kMaxCertificateTable = 16u << 20;

struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct SignatureLayout {
    bool pe = false;                 // false: not a PE file at all (no "MZ", no "PE\0\0")
    std::uint64_t checksumField = 0; // the optional header's CheckSum, 4 bytes
    std::uint64_t securityEntry = 0; // data directory entry 4, 8 bytes
    std::uint64_t sizeOfHeaders = 0;
    ByteRange certificateTable; // length 0: the file carries no signature
};

// Reads the headers. nullopt with reason when the headers claim what the file
// does not hold (a security entry pointing outside the file, a table too
// small for one entry, too large to read).
std::optional<SignatureLayout> ReadSignatureLayout(platform::verinfo::ByteSource& bytes,
                                                   std::string& reason);

// The ranges the image digest is taken over, in file order: everything but
// the checksum field, the security entry and the certificate table. Bytes
// after the table would be covered by no signature, so a file with any is
// refused (nullopt, with reason), as is a table that overlaps the headers'
// holes.
std::optional<std::vector<ByteRange>> DigestRanges(const SignatureLayout& layout,
                                                   std::uint64_t fileSize, std::string& reason);

// The first entry of type WIN_CERT_TYPE_PKCS_SIGNED_DATA in the table, as
// its bytes (the DER of the PKCS #7 SignedData, with any padding after it).
// nullopt with reason for a table whose entries do not fit it, or that has
// no such entry.
std::optional<std::vector<std::byte>> SignedDataEntry(platform::verinfo::ByteSource& bytes,
                                                      const ByteRange& table, std::string& reason);

} // namespace trust::authenticode
