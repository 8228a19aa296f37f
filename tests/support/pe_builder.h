#pragma once
// Small PE files (PE32 and PE32+) with chosen version resources, for tests of
// anything that reads version data: several languages, several translations,
// missing string tables, flag masks, empty values, odd block shapes, files
// padded to any size.
//
//     testsupport::VersionInfo info;
//     info.fixed->flagsMask = 0x3F;
//     info.fixed->flags = 0x01;                       // VS_FF_DEBUG
//     info.stringTables = {{"041204B0", {{"CompanyName", "드로빅"}, {"FileVersion", "1.0"}}}};
//     info.translations = {{testsupport::Translation(0x0412, 0x04B0)}};
//     testsupport::PeSpec spec;
//     spec.versions = {{0x0412, testsupport::VersionResource(info)}};
//     testsupport::WriteFile(path, testsupport::BuildPe(spec).bytes);

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::byte>;

// UTF-16LE of a UTF-8 text, no terminating NUL.
Bytes Utf16(std::string_view utf8);

// One block of a VS_VERSIONINFO tree, written as it is: the overrides let a
// test write lengths that do not match the contents.
struct VersionBlock {
    std::string key;        // UTF-8; written as UTF-16 with its NUL unless keyTerminated is false
    std::uint16_t type = 1; // wType: 1 text, 0 binary
    Bytes value;            // the stored value bytes (text: UTF-16LE, NUL included if wanted)
    std::optional<std::uint16_t> valueLength; // wValueLength; default: characters (text) or bytes
    std::optional<std::uint16_t> length;      // wLength; default: the block's real length
    bool keyTerminated = true;
    std::vector<VersionBlock> children;
};

// A block with nothing but a key, a type and children, to fill in further.
VersionBlock MakeBlock(std::string key, std::uint16_t type,
                       std::vector<VersionBlock> children = {});

Bytes Encode(const VersionBlock& block);

// A string value as resource compilers write it: UTF-16 text with its NUL,
// wValueLength counting the NUL.
VersionBlock TextValue(std::string key, std::string_view utf8);

struct FixedFileInfo {
    std::uint32_t fileVersionMS = 0x00010002;
    std::uint32_t fileVersionLS = 0x00030004;
    std::uint32_t productVersionMS = 0x00050006;
    std::uint32_t productVersionLS = 0x00070008;
    std::uint32_t flagsMask = 0x3F;
    std::uint32_t flags = 0;
    std::uint32_t fileOS = 0x00040004; // VOS_NT_WINDOWS32
    std::uint32_t fileType = 2;        // VFT_DLL
    std::uint32_t fileSubtype = 0;
};

struct StringTable {
    std::string name; // eight hexadecimal digits: language then code page, "041204B0"
    std::vector<std::pair<std::string, std::string>> strings; // key, UTF-8 value
};

constexpr std::uint32_t Translation(std::uint16_t language, std::uint16_t codePage) {
    return language | static_cast<std::uint32_t>(codePage) << 16;
}

struct VersionInfo {
    std::optional<FixedFileInfo> fixed = FixedFileInfo{};   // nullopt: a root without a value
    std::vector<StringTable> stringTables;                  // none: no StringFileInfo block
    std::optional<std::vector<std::uint32_t>> translations; // nullopt: no VarFileInfo block
};

// The tree resource compilers write for info, to adjust before encoding.
VersionBlock VersionTree(const VersionInfo& info);
// Encode(VersionTree(info)).
Bytes VersionResource(const VersionInfo& info);

struct PeSpec {
    bool pe32plus = false;
    // RT_VERSION under name id 1, one data entry per language, in this
    // directory order (the platform does not need them sorted).
    std::vector<std::pair<std::uint16_t, Bytes>> versions;
    // RT_VERSION entries under other names than 1 (a number, or a string
    // name when name is not empty), in the directory beside name 1 as
    // linkers sort it: string names first, then numbers in ascending order.
    struct OtherVersion {
        std::uint16_t id = 0;
        std::vector<std::pair<std::uint16_t, Bytes>> versions = {};
        std::string name = {};
    };
    std::vector<OtherVersion> otherVersions = {};
    // Other resource types around RT_VERSION (a named one, 3 and 24), so that
    // a reader must really search the type directory.
    bool otherResources = true;
    // Zero bytes of a .text section placed before .rsrc.
    std::uint32_t textSize = 0x200;
};

// File offsets of the parts tests like to damage.
struct PeLayout {
    std::uint32_t peHeader = 0; // "PE\0\0"; e_lfanew points here
    std::uint32_t optionalHeader = 0;
    std::uint32_t sectionTable = 0;      // .text, then .rsrc
    std::uint32_t resourceDirectory = 0; // the root directory, start of .rsrc
    std::uint32_t resourceRva = 0;
    std::uint32_t versionTypeEntry = 0; // the root's entry for type 16
    std::uint32_t versionNameDirectory = 0;
    std::uint32_t versionLanguageDirectory = 0;
    std::vector<std::uint32_t> versionDataEntries; // per language of PeSpec::versions
    std::vector<std::uint32_t> versionData;        // per language: the resource bytes
};

struct PeFile {
    Bytes bytes;
    PeLayout layout;
};

PeFile BuildPe(const PeSpec& spec);

// Little-endian stores, for damaging a built file in place.
void Put16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void Put32(Bytes& bytes, std::size_t offset, std::uint32_t value);

// A file whose one version resource, tree, is its last bytes, while the root
// and the data entry claim 8 bytes more than the file holds.
Bytes RootPastEndOfFile(const Bytes& tree);

// Writes bytes to path (replacing it); a size beyond the bytes extends the
// file with ftruncate, so the extension is a hole that costs no disk.
void WriteFile(const std::string& path, std::span<const std::byte> bytes, std::uint64_t size = 0);
// Writes bytes into an existing file at offset (pwrite): with WriteFile's
// size, places a piece far into a sparse file.
void WriteAt(const std::string& path, std::uint64_t offset, std::span<const std::byte> bytes);

} // namespace testsupport
