// libFuzzer target for the Authenticode reader: the PE headers' security
// entry, the certificate table's entries and the digest's ranges, then the
// whole check (the PKCS #7 parse and verification are OpenSSL's). The ranges
// must lie in the file, in order, and leave out the checksum, the security
// entry and the table; no input may come out signed, as no root is given that
// any input could have been signed by.

#include "platform/version/byte_source.h"
#include "trust/linux/authenticode_pe.h"
#include "trust/sources.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace {

bool Overlaps(const trust::authenticode::ByteRange& range, std::uint64_t offset,
              std::uint64_t length) {
    return length != 0 && range.length != 0 && range.offset < offset + length &&
           offset < range.offset + range.length;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trust::authenticode;
    const std::span bytes(reinterpret_cast<const std::byte*>(data), size);
    platform::verinfo::MemorySource source(bytes);

    std::string reason;
    const auto layout = ReadSignatureLayout(source, reason);
    if (layout && layout->pe) {
        const ByteRange& table = layout->certificateTable;
        if (table.length != 0 && (table.offset > size || table.length > size - table.offset))
            __builtin_trap();
        if (const auto ranges = DigestRanges(*layout, size, reason)) {
            std::uint64_t previousEnd = 0;
            for (const ByteRange& range : *ranges) {
                if (range.offset < previousEnd || range.offset > size ||
                    range.length > size - range.offset)
                    __builtin_trap();
                if (Overlaps(range, layout->checksumField, 4) ||
                    Overlaps(range, layout->securityEntry, 8) ||
                    Overlaps(range, table.offset, table.length))
                    __builtin_trap();
                previousEnd = range.offset + range.length;
            }
        }
        if (table.length != 0)
            if (const auto entry = SignedDataEntry(source, table, reason);
                entry && entry->size() > table.length)
                __builtin_trap();
    }

    static const std::unique_ptr<trust::SignatureChecker> checker =
        trust::MakeAuthenticodeChecker({});
    platform::verinfo::MemorySource again(bytes);
    const auto check = checker->Check("fuzz.dll", again);
    if (check.result == trust::SignatureCheck::Result::Signed)
        __builtin_trap();
    if (check.result == trust::SignatureCheck::Result::Unknown && check.reason.empty())
        __builtin_trap();
    return 0;
}
