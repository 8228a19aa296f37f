// libFuzzer target for the PE version reader. Each input is tried twice: as
// a whole PE file (the resource walk), and as a bare VS_VERSIONINFO block
// tree (the buffer builder and the queries), so that random bytes reach the
// tree code without first having to form a valid PE image. Every query the
// file-properties report makes is run on the result, and what comes back must
// lie inside the buffer.

#include "platform/version/byte_source.h"
#include "platform/version/version.h"
#include "platform/version/version_reader.h"
#include "platform/version/version_tree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

void CheckInside(const std::vector<std::byte>& info, const void* value, platform::UINT length,
                 bool text) {
    const auto* begin = reinterpret_cast<const char*>(info.data());
    const auto* end = begin + info.size();
    const auto* at = static_cast<const char*>(value);
    if (at < begin || at > end)
        __builtin_trap();
    if (text) {
        if (std::memchr(at, 0, static_cast<std::size_t>(end - at)) == nullptr)
            __builtin_trap();
    } else if (length > static_cast<std::size_t>(end - at)) {
        __builtin_trap();
    }
}

bool Query(const std::vector<std::byte>& info, const std::string& path, bool text,
           void** value = nullptr, platform::UINT* length = nullptr) {
    void* found = nullptr;
    platform::UINT len = 0;
    if (!platform::VerQueryValueA(info.data(), path.c_str(), &found, &len))
        return false;
    CheckInside(info, found, len, text);
    if (value)
        *value = found;
    if (length)
        *length = len;
    return true;
}

void RunReport(const std::vector<std::byte>& info) {
    if (info.empty())
        return;
    void* value = nullptr;
    platform::UINT length = 0;
    std::string prefix = "\\StringFileInfo\\041204B0\\";
    if (Query(info, "\\VarFileInfo\\Translation", false, &value, &length) && length >= 4) {
        std::uint16_t language = 0;
        std::uint16_t codePage = 0;
        std::memcpy(&language, value, 2);
        std::memcpy(&codePage, static_cast<const char*>(value) + 2, 2);
        char text[32];
        std::snprintf(text, sizeof text, "\\StringFileInfo\\%04X%04X\\", language, codePage);
        prefix = text;
    }
    for (const char* key : {"CompanyName", "FileDescription", "FileVersion", "InternalName",
                            "OriginalFilename", "LegalCopyright", "LegalTrademarks",
                            "ProductDescription", "ProductName", "ProductVersion", "Comments"})
        Query(info, prefix + key, true);
    Query(info, "\\", false, &value, &length);
    Query(info, "\\StringFileInfo", true);
    Query(info, "\\\\StringFileInfo\\", true);
    // What the console program lists: every table's strings.
    for (const auto& table : platform::verinfo::listChildren(info.data(), "\\StringFileInfo"))
        platform::verinfo::listChildren(info.data(), "\\StringFileInfo\\" + table.key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(reinterpret_cast<const std::byte*>(data), size);

    for (const std::uint16_t language : {0x0412, 0x0409}) {
        platform::verinfo::MemorySource source(bytes);
        RunReport(platform::verinfo::versionInfoFromSource(source, language));
    }

    if (size >= 2) {
        const auto rootLength =
            static_cast<std::uint16_t>(std::min<std::size_t>(data[0] | data[1] << 8, size));
        std::vector<std::byte> info(platform::verinfo::versionInfoSize(
            static_cast<std::uint32_t>(std::min<std::size_t>(size, 0xFFFF))));
        if (platform::verinfo::buildVersionInfo(bytes, info)) {
            RunReport(info);
            // What Windows' wide lookup may point at: any offset in the tree.
            for (std::uint32_t at = 0; at < rootLength; at += 2)
                if (const auto text = platform::verinfo::narrowValueAt(info.data(), at))
                    CheckInside(info, text->data, text->length, true);
        }
    }
    return 0;
}
