#include "support/pe_builder.h"

#include <algorithm>
#include <stdexcept>
#include <variant>

#ifdef _WIN32
#include "common/wide_text.h"
#include "common/windows_api.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace testsupport {
namespace {

void Append16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::byte>(value & 0xFF));
    out.push_back(static_cast<std::byte>(value >> 8));
}

void Append32(Bytes& out, std::uint32_t value) {
    Append16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    Append16(out, static_cast<std::uint16_t>(value >> 16));
}

void PadTo(Bytes& out, std::size_t alignment) {
    out.resize((out.size() + alignment - 1) / alignment * alignment);
}

std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

Bytes FixedInfoBytes(const FixedFileInfo& fixed) {
    Bytes out;
    for (std::uint32_t v : {0xFEEF04BDu, 0x00010000u, fixed.fileVersionMS, fixed.fileVersionLS,
                            fixed.productVersionMS, fixed.productVersionLS, fixed.flagsMask,
                            fixed.flags, fixed.fileOS, fixed.fileType, fixed.fileSubtype, 0u, 0u})
        Append32(out, v);
    return out;
}

// A three-level resource tree (type, name, language) as the linker lays it
// out: all directories, then the data entries, then the name strings, then
// the data.
using ResourceName = std::variant<std::uint16_t, std::string>;

struct LanguageLeaf {
    std::uint16_t language = 0;
    Bytes data;
};

struct NameNode {
    ResourceName name;
    std::vector<LanguageLeaf> languages;
};

struct TypeNode {
    ResourceName type;
    std::vector<NameNode> names;
};

struct ResourceSection {
    Bytes bytes;
    std::uint32_t versionTypeEntry = 0;
    std::uint32_t versionNameDirectory = 0;
    std::uint32_t versionLanguageDirectory = 0;
    std::vector<std::uint32_t> versionDataEntries;
    std::vector<std::uint32_t> versionData;
};

constexpr std::uint32_t kHighBit = 0x80000000;

ResourceSection BuildResources(const std::vector<TypeNode>& types, std::uint32_t sectionRva,
                               std::size_t versionTypeIndex, std::size_t versionNameIndex) {
    auto directorySize = [](std::size_t entries) {
        return static_cast<std::uint32_t>(16 + 8 * entries);
    };
    // Pass 1: where everything goes.
    std::uint32_t at = directorySize(types.size());
    std::vector<std::uint32_t> nameDirs;
    for (const auto& type : types) {
        nameDirs.push_back(at);
        at += directorySize(type.names.size());
    }
    std::vector<std::vector<std::uint32_t>> languageDirs(types.size());
    for (std::size_t t = 0; t < types.size(); ++t)
        for (const auto& name : types[t].names) {
            languageDirs[t].push_back(at);
            at += directorySize(name.languages.size());
        }
    std::vector<std::vector<std::vector<std::uint32_t>>> dataEntries(types.size());
    for (std::size_t t = 0; t < types.size(); ++t)
        for (const auto& name : types[t].names) {
            dataEntries[t].emplace_back();
            for (std::size_t l = 0; l < name.languages.size(); ++l) {
                dataEntries[t].back().push_back(at);
                at += 16;
            }
        }
    Bytes strings;
    auto stringOffset = [&](const ResourceName& name) -> std::uint32_t {
        const auto* text = std::get_if<std::string>(&name);
        if (text == nullptr)
            return std::get<std::uint16_t>(name);
        const std::uint32_t offset = at + static_cast<std::uint32_t>(strings.size());
        const Bytes units = Utf16(*text);
        Append16(strings, static_cast<std::uint16_t>(units.size() / 2));
        strings.insert(strings.end(), units.begin(), units.end());
        return offset | kHighBit;
    };

    ResourceSection section;
    Bytes& out = section.bytes;
    auto writeDirectory = [&](std::size_t named, std::size_t ids) {
        Append32(out, 0); // Characteristics
        Append32(out, 0); // TimeDateStamp
        Append16(out, 4); // MajorVersion
        Append16(out, 0);
        Append16(out, static_cast<std::uint16_t>(named));
        Append16(out, static_cast<std::uint16_t>(ids));
    };
    auto countNamed = [](const auto& nodes, auto nameOf) {
        return static_cast<std::size_t>(
            std::count_if(nodes.begin(), nodes.end(), [&](const auto& n) {
                return std::holds_alternative<std::string>(nameOf(n));
            }));
    };

    // Name strings are collected while the entries are written, and placed
    // after the data entries; their offsets are known up front because `at`
    // stays at the end of the data entries until then.
    const std::size_t namedTypes = countNamed(types, [](const TypeNode& n) { return n.type; });
    writeDirectory(namedTypes, types.size() - namedTypes);
    for (std::size_t t = 0; t < types.size(); ++t) {
        if (t == versionTypeIndex)
            section.versionTypeEntry = static_cast<std::uint32_t>(out.size());
        Append32(out, stringOffset(types[t].type));
        Append32(out, nameDirs[t] | kHighBit);
    }
    for (std::size_t t = 0; t < types.size(); ++t) {
        const auto& names = types[t].names;
        const std::size_t named = countNamed(names, [](const NameNode& n) { return n.name; });
        writeDirectory(named, names.size() - named);
        for (std::size_t n = 0; n < names.size(); ++n) {
            Append32(out, stringOffset(names[n].name));
            Append32(out, languageDirs[t][n] | kHighBit);
        }
    }
    for (std::size_t t = 0; t < types.size(); ++t)
        for (std::size_t n = 0; n < types[t].names.size(); ++n) {
            const auto& languages = types[t].names[n].languages;
            writeDirectory(0, languages.size());
            for (std::size_t l = 0; l < languages.size(); ++l) {
                Append32(out, languages[l].language);
                Append32(out, dataEntries[t][n][l]);
            }
        }

    // Data follows the strings, each piece 8-aligned.
    std::uint32_t dataAt = AlignUp(at + static_cast<std::uint32_t>(strings.size()), 8);
    Bytes data;
    for (std::size_t t = 0; t < types.size(); ++t)
        for (std::size_t n = 0; n < types[t].names.size(); ++n)
            for (const auto& leaf : types[t].names[n].languages) {
                const std::uint32_t offset = dataAt + static_cast<std::uint32_t>(data.size());
                if (t == versionTypeIndex && n == versionNameIndex) {
                    section.versionDataEntries.push_back(static_cast<std::uint32_t>(out.size()));
                    section.versionData.push_back(offset);
                }
                Append32(out, sectionRva + offset);
                Append32(out, static_cast<std::uint32_t>(leaf.data.size()));
                Append32(out, 0); // CodePage
                Append32(out, 0); // Reserved
                data.insert(data.end(), leaf.data.begin(), leaf.data.end());
                PadTo(data, 8);
            }
    out.insert(out.end(), strings.begin(), strings.end());
    PadTo(out, 8);
    out.insert(out.end(), data.begin(), data.end());
    if (versionTypeIndex < types.size()) {
        section.versionNameDirectory = nameDirs[versionTypeIndex];
        if (versionNameIndex < languageDirs[versionTypeIndex].size())
            section.versionLanguageDirectory = languageDirs[versionTypeIndex][versionNameIndex];
    }
    return section;
}

} // namespace

Bytes Utf16(std::string_view utf8) {
    Bytes out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > utf8.size())
            throw std::invalid_argument("truncated UTF-8");
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (c >= 0x10000) {
            c -= 0x10000;
            Append16(out, static_cast<std::uint16_t>(0xD800 + (c >> 10)));
            Append16(out, static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            Append16(out, static_cast<std::uint16_t>(c));
        }
    }
    return out;
}

Bytes Encode(const VersionBlock& block) {
    Bytes out(6);
    const Bytes key = Utf16(block.key);
    out.insert(out.end(), key.begin(), key.end());
    if (block.keyTerminated)
        Append16(out, 0);
    PadTo(out, 4);
    out.insert(out.end(), block.value.begin(), block.value.end());
    for (const auto& child : block.children) {
        PadTo(out, 4);
        const Bytes encoded = Encode(child);
        out.insert(out.end(), encoded.begin(), encoded.end());
    }
    const std::size_t defaultValueLength =
        block.type == 1 ? block.value.size() / 2 : block.value.size();
    Put16(out, 0, block.length.value_or(static_cast<std::uint16_t>(out.size())));
    Put16(out, 2, block.valueLength.value_or(static_cast<std::uint16_t>(defaultValueLength)));
    Put16(out, 4, block.type);
    return out;
}

VersionBlock MakeBlock(std::string key, std::uint16_t type, std::vector<VersionBlock> children) {
    VersionBlock block;
    block.key = std::move(key);
    block.type = type;
    block.children = std::move(children);
    return block;
}

VersionBlock TextValue(std::string key, std::string_view utf8) {
    VersionBlock block = MakeBlock(std::move(key), 1);
    block.value = Utf16(utf8);
    block.value.resize(block.value.size() + 2); // the NUL
    return block;
}

VersionBlock VersionTree(const VersionInfo& info) {
    VersionBlock root = MakeBlock("VS_VERSION_INFO", 0);
    if (info.fixed)
        root.value = FixedInfoBytes(*info.fixed);
    if (!info.stringTables.empty()) {
        VersionBlock stringFileInfo = MakeBlock("StringFileInfo", 1);
        for (const auto& table : info.stringTables) {
            VersionBlock tableBlock = MakeBlock(table.name, 1);
            for (const auto& [key, value] : table.strings)
                tableBlock.children.push_back(TextValue(key, value));
            stringFileInfo.children.push_back(std::move(tableBlock));
        }
        root.children.push_back(std::move(stringFileInfo));
    }
    if (info.translations) {
        VersionBlock translation = MakeBlock("Translation", 0);
        for (std::uint32_t entry : *info.translations)
            Append32(translation.value, entry);
        root.children.push_back(MakeBlock("VarFileInfo", 1, {std::move(translation)}));
    }
    return root;
}

Bytes VersionResource(const VersionInfo& info) {
    return Encode(VersionTree(info));
}

PeFile BuildPe(const PeSpec& spec) {
    constexpr std::uint32_t kFileAlignment = 0x200;
    constexpr std::uint32_t kSectionAlignment = 0x1000;
    constexpr std::uint32_t kHeadersSize = 0x400;
    constexpr std::uint32_t kPeHeader = 0x80;

    std::vector<TypeNode> types;
    if (spec.otherResources) {
        types.push_back({std::string("CUSTOM"), {{std::uint16_t{1}, {{0x0409, Bytes(12)}}}}});
        types.push_back({std::uint16_t{3}, {{std::uint16_t{1}, {{0x0409, Bytes(40)}}}}});
    }
    const std::size_t versionTypeIndex = spec.versions.empty() ? SIZE_MAX : types.size();
    std::size_t versionNameIndex = 0;
    if (!spec.versions.empty() || !spec.otherVersions.empty()) {
        std::vector<NameNode> names;
        auto nodeOf = [](ResourceName name, const auto& versions) {
            NameNode node{std::move(name), {}};
            for (const auto& [language, data] : versions)
                node.languages.push_back({language, data});
            return node;
        };
        for (const auto& other : spec.otherVersions)
            if (!other.name.empty())
                names.push_back(nodeOf(other.name, other.versions));
        for (const auto& other : spec.otherVersions)
            if (other.name.empty() && other.id < 1)
                names.push_back(nodeOf(other.id, other.versions));
        if (!spec.versions.empty()) {
            versionNameIndex = names.size();
            names.push_back(nodeOf(std::uint16_t{1}, spec.versions));
        }
        for (const auto& other : spec.otherVersions)
            if (other.name.empty() && other.id > 1)
                names.push_back(nodeOf(other.id, other.versions));
        types.push_back({std::uint16_t{16}, std::move(names)});
    }
    if (spec.otherResources)
        types.push_back({std::uint16_t{24}, {{std::uint16_t{1}, {{0x0409, Bytes(20)}}}}});

    const std::uint32_t textRaw =
        AlignUp(std::max<std::uint32_t>(spec.textSize, 1), kFileAlignment);
    const std::uint32_t textRva = kSectionAlignment;
    const std::uint32_t rsrcRva = AlignUp(textRva + textRaw, kSectionAlignment);
    const ResourceSection rsrc = BuildResources(types, rsrcRva, versionTypeIndex, versionNameIndex);
    const auto rsrcSize = static_cast<std::uint32_t>(rsrc.bytes.size());
    const std::uint32_t rsrcRaw = AlignUp(std::max<std::uint32_t>(rsrcSize, 1), kFileAlignment);
    const std::uint32_t textFile = kHeadersSize;
    const std::uint32_t rsrcFile = textFile + textRaw;

    PeFile file;
    Bytes& out = file.bytes;
    out.resize(kHeadersSize);
    Put16(out, 0, 0x5A4D); // "MZ"
    Put32(out, 0x3C, kPeHeader);

    Bytes headers;
    Append32(headers, 0x00004550); // "PE\0\0"
    Append16(headers, spec.pe32plus ? 0x8664 : 0x014C);
    Append16(headers, 2); // sections
    Append32(headers, 0);
    Append32(headers, 0);
    Append32(headers, 0);
    Append16(headers, spec.pe32plus ? 0xF0 : 0xE0);
    Append16(headers, spec.pe32plus ? 0x2022 : 0x2102); // DLL, executable
    const auto optionalAt = static_cast<std::uint32_t>(kPeHeader + headers.size());

    Bytes opt;
    Append16(opt, spec.pe32plus ? 0x20B : 0x10B);
    Append16(opt, 0x0E00);  // linker version
    Append32(opt, 0);       // SizeOfCode
    Append32(opt, rsrcRaw); // SizeOfInitializedData
    Append32(opt, 0);       // SizeOfUninitializedData
    Append32(opt, 0);       // AddressOfEntryPoint
    Append32(opt, textRva); // BaseOfCode
    if (!spec.pe32plus) {
        Append32(opt, rsrcRva);    // BaseOfData
        Append32(opt, 0x10000000); // ImageBase
    } else {
        Append32(opt, 0x80000000);
        Append32(opt, 0x00000001); // ImageBase 0x180000000
    }
    Append32(opt, kSectionAlignment);
    Append32(opt, kFileAlignment);
    Append32(opt, 0x00000006);                                     // OS version 6.0
    Append32(opt, 0);                                              // image version
    Append32(opt, 0x00000006);                                     // subsystem version 6.0
    Append32(opt, 0);                                              // Win32VersionValue
    Append32(opt, AlignUp(rsrcRva + rsrcSize, kSectionAlignment)); // SizeOfImage
    Append32(opt, kHeadersSize);
    Append32(opt, 0);             // CheckSum
    Append16(opt, 2);             // Windows GUI
    Append16(opt, 0x0140);        // dynamic base, NX compatible
    for (int i = 0; i < 4; ++i) { // stack and heap reserve and commit
        Append32(opt, 0x100000);
        if (spec.pe32plus)
            Append32(opt, 0);
    }
    Append32(opt, 0);  // LoaderFlags
    Append32(opt, 16); // NumberOfRvaAndSizes
    for (std::uint32_t i = 0; i < 16; ++i) {
        Append32(opt, i == 2 ? rsrcRva : 0);
        Append32(opt, i == 2 ? rsrcSize : 0);
    }
    headers.insert(headers.end(), opt.begin(), opt.end());
    const auto sectionTable = static_cast<std::uint32_t>(kPeHeader + headers.size());

    auto section = [&](const char* name, std::uint32_t virtualSize, std::uint32_t rva,
                       std::uint32_t rawSize, std::uint32_t rawPointer, std::uint32_t flags) {
        Bytes nameBytes(8);
        for (std::size_t i = 0; name[i] != '\0' && i < 8; ++i)
            nameBytes[i] = static_cast<std::byte>(name[i]);
        headers.insert(headers.end(), nameBytes.begin(), nameBytes.end());
        // Relocation and line-number pointers, then their two 16-bit counts.
        for (std::uint32_t v : {virtualSize, rva, rawSize, rawPointer, 0u, 0u, 0u, flags})
            Append32(headers, v);
    };
    section(".text", spec.textSize, textRva, textRaw, textFile, 0x60000020);
    section(".rsrc", rsrcSize, rsrcRva, rsrcRaw, rsrcFile, 0x40000040);
    std::copy(headers.begin(), headers.end(), out.begin() + kPeHeader);

    out.resize(rsrcFile);
    out.insert(out.end(), rsrc.bytes.begin(), rsrc.bytes.end());
    out.resize(rsrcFile + rsrcRaw);

    file.layout.peHeader = kPeHeader;
    file.layout.optionalHeader = optionalAt;
    file.layout.sectionTable = sectionTable;
    file.layout.resourceDirectory = rsrcFile;
    file.layout.resourceRva = rsrcRva;
    if (!spec.versions.empty()) {
        file.layout.versionTypeEntry = rsrcFile + rsrc.versionTypeEntry;
        file.layout.versionNameDirectory = rsrcFile + rsrc.versionNameDirectory;
        file.layout.versionLanguageDirectory = rsrcFile + rsrc.versionLanguageDirectory;
        for (std::uint32_t offset : rsrc.versionDataEntries)
            file.layout.versionDataEntries.push_back(rsrcFile + offset);
        for (std::uint32_t offset : rsrc.versionData)
            file.layout.versionData.push_back(rsrcFile + offset);
    }
    return file;
}

void Put16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes.at(offset) = static_cast<std::byte>(value & 0xFF);
    bytes.at(offset + 1) = static_cast<std::byte>(value >> 8);
}

void Put32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    Put16(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

Bytes RootPastEndOfFile(const Bytes& tree) {
    PeSpec spec;
    spec.versions = {{0x0409, tree}};
    PeFile pe = BuildPe(spec);
    const std::uint32_t at = pe.layout.versionData[0];
    Put16(pe.bytes, at, static_cast<std::uint16_t>(tree.size() + 8));
    Put32(pe.bytes, pe.layout.versionDataEntries[0] + 4, static_cast<std::uint32_t>(tree.size() + 8));
    pe.bytes.resize(at + tree.size());
    return pe.bytes;
}

#ifdef _WIN32

namespace {

// UTF-8 names, as the program's own on Windows; the size extends the file
// with zero bytes.
class File {
public:
    File(const std::string& path, DWORD disposition)
        : h_(::CreateFileW(common::WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr)),
          path_(path) {
        if (h_ == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot open " + path);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { ::CloseHandle(h_); }

    void Seek(std::uint64_t offset) {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        if (!::SetFilePointerEx(h_, at, nullptr, FILE_BEGIN))
            throw std::runtime_error("cannot seek in " + path_);
    }
    void Write(std::span<const std::byte> bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            DWORD n = 0;
            const auto chunk =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
            if (!::WriteFile(h_, bytes.data() + done, chunk, &n, nullptr) || n == 0)
                throw std::runtime_error("cannot write " + path_);
            done += n;
        }
    }
    void Extend(std::uint64_t size) {
        Seek(size);
        if (!::SetEndOfFile(h_))
            throw std::runtime_error("cannot extend " + path_);
    }

private:
    HANDLE h_;
    std::string path_;
};

} // namespace

void WriteFile(const std::string& path, std::span<const std::byte> bytes, std::uint64_t size) {
    File file(path, CREATE_ALWAYS);
    file.Write(bytes);
    if (size > bytes.size())
        file.Extend(size);
}

void WriteAt(const std::string& path, std::uint64_t offset, std::span<const std::byte> bytes) {
    File file(path, OPEN_EXISTING);
    file.Seek(offset);
    file.Write(bytes);
}

#else

namespace {

struct Fd {
    explicit Fd(int descriptor) : fd(descriptor) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

void WriteAll(int fd, std::uint64_t offset, std::span<const std::byte> bytes,
              const std::string& path) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n <= 0)
            throw std::runtime_error("cannot write " + path);
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

void WriteFile(const std::string& path, std::span<const std::byte> bytes, std::uint64_t size) {
    const Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.fd < 0)
        throw std::runtime_error("cannot create " + path);
    WriteAll(file.fd, 0, bytes, path);
    if (size > bytes.size() && ::ftruncate(file.fd, static_cast<off_t>(size)) != 0)
        throw std::runtime_error("cannot extend " + path);
}

void WriteAt(const std::string& path, std::uint64_t offset, std::span<const std::byte> bytes) {
    const Fd file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (file.fd < 0)
        throw std::runtime_error("cannot open " + path);
    WriteAll(file.fd, offset, bytes, path);
}

#endif

} // namespace testsupport
