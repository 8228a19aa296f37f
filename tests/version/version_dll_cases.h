#pragma once
// What version.dll answers, as a table of cases run against two sides: on
// Windows (under Wine) the system's own narrow calls, which prove each
// expectation; on Linux our stand-ins, which must give the same. The cases
// follow what Wine's conformance test for version.dll checks (sizes, odd
// paths and lengths, the last errors, blocks built in memory, a buffer its
// caller changed), on fixtures of our own. Texts are ASCII, so the system's
// ANSI copy and our UTF-8 one are the same bytes.

#include "support/pe_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace versioncases {

struct Api {
    std::function<std::uint32_t(const char*, std::uint32_t*)> size;
    std::function<int(const char*, std::uint32_t, std::uint32_t, void*)> info;
    std::function<int(const void*, const char*, void**, unsigned*)> query;
    std::function<std::uint32_t()> lastError;
    std::function<void(std::uint32_t)> setLastError;
};

constexpr std::uint32_t kUntouched = 0xDEADBEEF;

inline testsupport::VersionInfo SampleInfo() {
    testsupport::VersionInfo info;
    info.stringTables = {{"040904B0",
                          {{"CompanyName", "CompanyName"},
                           {"FileDescription", "FileDescription"},
                           {"FileVersion", "FileVersion"},
                           {"InternalName", "InternalName"},
                           {"ProductName", "ProductName"},
                           {"ProductVersion", "ProductVersion"}}}};
    info.translations = {{testsupport::Translation(0x0409, 0x04B0)}};
    return info;
}

inline std::string WritePe(const std::string& path, const testsupport::PeSpec& spec) {
    testsupport::WriteFile(path, testsupport::BuildPe(spec).bytes);
    return path;
}

inline testsupport::PeSpec SpecOf(const testsupport::Bytes& resource) {
    testsupport::PeSpec spec;
    spec.versions = {{0x0409, resource}};
    return spec;
}

// A filled buffer of the size the size call gives, with room behind it for a
// case that grows the tree.
struct Filled {
    std::vector<char> buffer;
    std::uint32_t size = 0;
    std::uint16_t rootLength() const {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(buffer[0]) |
                                          static_cast<unsigned char>(buffer[1]) << 8);
    }
};

inline std::optional<Filled> Fill(const Api& api, const std::string& path, std::size_t extra = 0) {
    Filled filled;
    filled.size = api.size(path.c_str(), nullptr);
    if (filled.size == 0)
        return std::nullopt;
    filled.buffer.assign(filled.size + extra, '\0');
    if (!api.info(path.c_str(), 0, filled.size, filled.buffer.data()))
        return std::nullopt;
    return filled;
}

// The file calls: sizes, handles and last errors.
inline void FileCases(const Api& api, const std::string& folder) {
    const std::string good =
        WritePe(folder + "/good.dll", SpecOf(testsupport::VersionResource(SampleInfo())));
    const std::string text = folder + "/text.txt";
    testsupport::WriteFile(text, testsupport::Utf16("text.txt\n"));
    testsupport::PeSpec noVersion;
    const std::string withoutVersion = WritePe(folder + "/no-version.dll", noVersion);
    noVersion.otherResources = false;
    const std::string withoutResources = WritePe(folder + "/no-resources.dll", noVersion);
    testsupport::PeSpec otherName;
    otherName.otherVersions = {{102, {{0x0409, testsupport::VersionResource(SampleInfo())}}, {}}};
    const std::string only102 = WritePe(folder + "/only-102.dll", otherName);

    struct Case {
        const char* what;
        std::optional<std::string> path; // nullopt: a NULL name
        bool found;
        std::uint32_t error; // after the size call
    };
    const Case cases[] = {
        {"NULL name", std::nullopt, false, 87},
        {"empty name", std::string(), false, 161},
        {"missing file", folder + "/notexist.dll", false, 2},
        {"text file", text, false, 1812},
        {"PE without resources", withoutResources, false, 1812},
        {"PE without RT_VERSION", withoutVersion, false, 1812},
        {"version resource under name 102 only", only102, false, 1812},
        {"PE with version data", good, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* name = c.path ? c.path->c_str() : nullptr;
        std::uint32_t handle = kUntouched;
        api.setLastError(kUntouched);
        const std::uint32_t size = api.size(name, &handle);
        EXPECT_EQ(size != 0, c.found);
        EXPECT_EQ(api.lastError(), c.error);
        EXPECT_EQ(handle, 0u);
        api.setLastError(kUntouched);
        EXPECT_EQ(api.size(name, nullptr), size);
        EXPECT_EQ(api.lastError(), c.error);
    }

    // Twice the resource and 4 bytes, as version.dll sizes it, and a buffer
    // of just that size is filled.
    const auto resource = testsupport::VersionResource(SampleInfo());
    const std::uint32_t size = api.size(good.c_str(), nullptr);
    EXPECT_EQ(size, 2 * resource.size() + 4);
    std::vector<char> buffer(size, 'x');
    api.setLastError(kUntouched);
    ASSERT_TRUE(api.info(good.c_str(), 0, size, buffer.data()));
    EXPECT_EQ(std::memcmp(buffer.data(), resource.data(), resource.size()), 0);
    EXPECT_EQ(api.lastError(), 0u);
    // A NULL name is a bad parameter to the size call, a path not found to
    // the data call.
    api.setLastError(kUntouched);
    EXPECT_FALSE(api.info(nullptr, 0, size, buffer.data()));
    EXPECT_EQ(api.lastError(), 3u);
    api.setLastError(kUntouched);
    EXPECT_FALSE(api.info((folder + "/notexist.dll").c_str(), 0, size, buffer.data()));
    EXPECT_EQ(api.lastError(), 2u);
    api.setLastError(kUntouched);
    EXPECT_FALSE(api.info(text.c_str(), 0, size, buffer.data()));
    EXPECT_EQ(api.lastError(), 1812u);
}

// The query on a buffer filled from a file, path by path.
inline void QueryCases(const Api& api, const std::string& folder) {
    const std::string good =
        WritePe(folder + "/query.dll", SpecOf(testsupport::VersionResource(SampleInfo())));
    auto filled = Fill(api, good);
    ASSERT_TRUE(filled);
    const void* data = filled->buffer.data();

    struct Case {
        const char* path; // nullptr: a NULL sub-block
        bool found;
        std::uint32_t length;       // on success; 0 on failure
        const char* text = nullptr; // a text value, compared when given
    };
    const Case cases[] = {
        {nullptr, true, 52},
        {"", true, 52},
        {"\\", true, 52},
        {"\\\\", true, 52},
        {"String", false, 0},
        {"StringFileInfo", true, 0},
        {"\\StringFileInfo", true, 0},
        {"\\\\StringFileInfo", true, 0},
        {"\\StringFileInfo\\\\", true, 0},
        {"\\StringFileInfo\\040904b0", true, 0},
        {"\\VarFileInfo\\Translation", true, 4},
        {"\\StringFileInfo\\040904b0\\CompanyName", true, 12, "CompanyName"},
        {"\\StringFileInfo\\040904b0\\Company", false, 0},
        {"\\StringFileInfo\\040904b0\\CompanyNa", false, 0},
        {"\\StringFileInfo\\040904b0\\FileDescription", true, 16, "FileDescription"},
        {"\\StringFileInfo\\040904b0\\FileDescripti", false, 0},
        {"\\StringFileInfo\\040904b0\\File", false, 0},
        {"\\StringFileInfo\\040904b0\\FileVersion", true, 12, "FileVersion"},
        {"\\StringFileInfo\\040904b0\\InternalName", true, 13, "InternalName"},
        {"\\StringFileInfo\\040904b0\\Internal", false, 0},
        {"\\StringFileInfo\\040904b0\\ProductName", true, 12, "ProductName"},
        {"\\StringFileInfo\\040904b0\\ProductVersion", true, 15, "ProductVersion"},
        {"\\StringFileInfo\\040904b0\\ProductVersi", false, 0},
        {"\\StringFileInfo\\040904b0\\Product", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(NULL)");
        void* value = reinterpret_cast<void*>(std::uintptr_t{kUntouched});
        unsigned length = kUntouched;
        api.setLastError(kUntouched);
        const bool found = api.query(data, c.path, &value, &length) != 0;
        ASSERT_EQ(found, c.found);
        EXPECT_EQ(length, c.length);
        if (!found) {
            EXPECT_EQ(value, reinterpret_cast<void*>(std::uintptr_t{kUntouched}));
            EXPECT_EQ(api.lastError(), 1813u);
            continue;
        }
        const auto* at = static_cast<const char*>(value);
        EXPECT_TRUE(at >= filled->buffer.data() && at < filled->buffer.data() + filled->size);
        if (c.text) {
            EXPECT_STREQ(at, c.text);
        }
        // The same again: the copy a text query makes is made anew.
        void* again = nullptr;
        ASSERT_TRUE(api.query(data, c.path, &again, &length));
        if (c.text) {
            EXPECT_STREQ(static_cast<const char*>(again), c.text);
        }
    }
}

// Files whose resources are odd in ways real ones are: which resource is
// read, roots that claim more or less than there is, short fixed parts.
inline void OddFileCases(const Api& api, const std::string& folder) {
    auto tagged = [](const std::string& company) {
        testsupport::VersionInfo info;
        info.stringTables = {{"040904B0", {{"CompanyName", company}, {"FileVersion", "1.0"}}}};
        info.translations = {{testsupport::Translation(0x0409, 0x04B0)}};
        return info;
    };
    auto company = [&](const std::string& path) -> std::optional<std::string> {
        auto filled = Fill(api, path);
        if (!filled)
            return std::nullopt;
        void* value = nullptr;
        unsigned length = 0;
        if (!api.query(filled->buffer.data(), "\\StringFileInfo\\040904B0\\CompanyName", &value,
                       &length))
            return std::string("(no value)");
        return std::string(static_cast<const char*>(value));
    };
    auto rootValueLength = [&](const std::string& path) -> std::optional<unsigned> {
        auto filled = Fill(api, path);
        void* value = nullptr;
        unsigned length = kUntouched;
        if (!filled || !api.query(filled->buffer.data(), "\\", &value, &length))
            return std::nullopt;
        return length;
    };

    testsupport::PeSpec both = SpecOf(testsupport::VersionResource(tagged("one")));
    both.otherVersions = {
        {0, {{0x0409, testsupport::VersionResource(tagged("named"))}}, "VERSIONINFO"},
        {102, {{0x0409, testsupport::VersionResource(tagged("102"))}}, {}}};
    EXPECT_EQ(company(WritePe(folder + "/named-and-1.dll", both)), "one");

    // Of two strings with one key, the first.
    auto duplicate = tagged("first");
    duplicate.stringTables[0].strings.emplace_back("CompanyName", "second");
    EXPECT_EQ(company(WritePe(folder + "/duplicate.dll",
                              SpecOf(testsupport::VersionResource(duplicate)))),
              "first");

    // A root 2 bytes longer than its data entry is read as far as the entry goes.
    auto longRoot = testsupport::VersionResource(tagged("long root"));
    testsupport::Put16(longRoot, 0, static_cast<std::uint16_t>(longRoot.size() + 2));
    EXPECT_EQ(company(WritePe(folder + "/long-root.dll", SpecOf(longRoot))), "long root");

    // A root and data entry that run past the end of the file.
    {
        const auto tree = testsupport::VersionResource(tagged("past the end"));
        auto pe = testsupport::BuildPe(SpecOf(tree));
        const std::uint32_t at = pe.layout.versionData[0];
        testsupport::Put16(pe.bytes, at, static_cast<std::uint16_t>(tree.size() + 8));
        testsupport::Put32(pe.bytes, pe.layout.versionDataEntries[0] + 4,
                           static_cast<std::uint32_t>(tree.size() + 8));
        pe.bytes.resize(at + tree.size());
        const std::string path = folder + "/past-end.dll";
        testsupport::WriteFile(path, pe.bytes);
        EXPECT_EQ(company(path), "past the end");
    }

    // The root's value is answered with the length it has, short or none.
    auto shortFixed = testsupport::VersionTree(tagged("short"));
    shortFixed.value.resize(48);
    EXPECT_EQ(rootValueLength(
                  WritePe(folder + "/short-fixed.dll", SpecOf(testsupport::Encode(shortFixed)))),
              48u);
    auto noFixed = tagged("none");
    noFixed.fixed.reset();
    EXPECT_EQ(rootValueLength(
                  WritePe(folder + "/no-fixed.dll", SpecOf(testsupport::VersionResource(noFixed)))),
              0u);
}

// Trees built in memory and trees changed by their caller after the fill.
inline void MemoryCases(const Api& api, const std::string& folder) {
    // A string without value bytes, and the one after it, to show that the
    // walk goes on past it.
    {
        auto tree = testsupport::VersionTree(testsupport::VersionInfo{});
        auto table =
            testsupport::MakeBlock("StringFileInfo", 1, {testsupport::MakeBlock("FFFF0000", 1)});
        table.children[0].children.push_back(testsupport::MakeBlock("FileVersion", 1));
        table.children[0].children.push_back(testsupport::TextValue("ProductVersion", "1.0.0.1"));
        tree.children.push_back(table);
        const auto bytes = testsupport::Encode(tree);
        std::vector<char> buffer(2 * bytes.size() + 4, '\0');
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
        void* value = nullptr;
        unsigned length = kUntouched;
        ASSERT_TRUE(
            api.query(buffer.data(), "\\StringFileInfo\\FFFF0000\\FileVersion", &value, &length));
        EXPECT_EQ(length, 0u);
        EXPECT_STREQ(static_cast<const char*>(value), "");
        ASSERT_TRUE(api.query(buffer.data(), "\\StringFileInfo\\FFFF0000\\ProductVersion", &value,
                              &length));
        EXPECT_EQ(length, 8u);
        EXPECT_STREQ(static_cast<const char*>(value), "1.0.0.1");
    }

    // A block appended to a filled buffer, the root's length grown to hold
    // it, the buffer grown by twice as much: the queries find the new
    // block's values, text included, and point inside the buffer.
    {
        const std::string path =
            WritePe(folder + "/extra.dll", SpecOf(testsupport::VersionResource(SampleInfo())));
        auto extra = testsupport::MakeBlock("WineTest", 0);
        auto binary = testsupport::MakeBlock("Binary", 0);
        binary.value = {std::byte{0xEF}, std::byte{0xBE}, std::byte{0xAD}, std::byte{0xDE}};
        extra.children.push_back(binary);
        extra.children.push_back(testsupport::TextValue("Text", "B-)"));
        const auto block = testsupport::Encode(extra);
        auto filled = Fill(api, path, 2 * block.size());
        ASSERT_TRUE(filled);
        const std::uint16_t root = filled->rootLength();
        ASSERT_EQ(root % 4, 0);
        std::memcpy(filled->buffer.data() + root, block.data(), block.size());
        const auto grown = static_cast<std::uint16_t>(root + block.size());
        filled->buffer[0] = static_cast<char>(grown & 0xFF);
        filled->buffer[1] = static_cast<char>(grown >> 8);

        const char* begin = filled->buffer.data();
        const char* end = begin + filled->buffer.size();
        void* value = nullptr;
        unsigned length = 0;
        ASSERT_TRUE(api.query(begin, "WineTest\\Binary", &value, &length));
        EXPECT_EQ(length, 4u);
        std::uint32_t word = 0;
        std::memcpy(&word, value, 4);
        EXPECT_EQ(word, 0xDEADBEEFu);
        ASSERT_TRUE(api.query(begin, "WineTest\\Text", &value, &length));
        EXPECT_EQ(length, 4u);
        const auto* text = static_cast<const char*>(value);
        ASSERT_TRUE(text >= begin && text + 4 <= end);
        EXPECT_STREQ(text, "B-)");
    }
}

} // namespace versioncases
