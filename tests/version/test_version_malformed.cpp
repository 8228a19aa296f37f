// Damaged and hostile input: every case ends in "no version data" or a failed
// query, never in a crash, a hang or a read of the whole file.

#include "version_test_util.h"

#include "platform/version/byte_source.h"
#include "platform/version/version_reader.h"
#include "platform/version/version_tree.h"
#include "support/pe_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

namespace {

using testsupport::Bytes;
using testsupport::Put16;
using testsupport::Put32;
using testsupport::Translation;
using testsupport::VersionBlock;

std::vector<std::byte> InfoOf(const Bytes& pe) {
    platform::verinfo::MemorySource source(pe);
    return platform::verinfo::versionInfoFromSource(source, 0x0409);
}

// By value: a text query writes its copy into the buffer.
std::optional<std::string> TextOf(std::vector<std::byte> info, const std::string& path) {
    if (info.empty())
        return std::nullopt;
    const auto found = platform::verinfo::queryValue(info.data(), path);
    if (!found)
        return std::nullopt;
    const auto* begin = reinterpret_cast<const char*>(found->data);
    const auto* end = reinterpret_cast<const char*>(info.data() + info.size());
    EXPECT_TRUE(begin >= reinterpret_cast<const char*>(info.data()) && begin < end);
    const auto* nul = static_cast<const char*>(std::memchr(begin, 0, end - begin));
    EXPECT_NE(nul, nullptr) << path;
    return nul ? std::optional<std::string>(std::string(begin, nul)) : std::nullopt;
}

const std::string kCompany = "\\StringFileInfo\\040904B0\\CompanyName";

testsupport::VersionInfo SampleInfo() {
    testsupport::VersionInfo info;
    info.stringTables = {{"040904B0", {{"CompanyName", "Drovik"}, {"FileVersion", "1.7"}}}};
    info.translations = {{Translation(0x0409, 0x04B0)}};
    return info;
}

testsupport::PeFile SamplePe(bool pe32plus) {
    testsupport::PeSpec spec;
    spec.pe32plus = pe32plus;
    spec.versions = {{0x0409, testsupport::VersionResource(SampleInfo())}};
    return testsupport::BuildPe(spec);
}

TEST(version_malformed, TruncatedAtEveryLength) {
    for (const bool pe32plus : {false, true}) {
        SCOPED_TRACE(pe32plus ? "PE32+" : "PE32");
        const auto pe = SamplePe(pe32plus);
        const std::size_t needed =
            pe.layout.versionData[0] + testsupport::VersionResource(SampleInfo()).size();
        // A resource cut by the end of the file is read as far as it goes,
        // once a block header is there: the company's text is whole or absent.
        const std::size_t header = pe.layout.versionData[0] + 6;
        for (std::size_t length = 0; length <= pe.bytes.size(); ++length) {
            const Bytes cut(pe.bytes.begin(),
                            pe.bytes.begin() + static_cast<std::ptrdiff_t>(length));
            const auto info = InfoOf(cut);
            ASSERT_EQ(info.empty(), length < header) << length;
            const auto company = TextOf(info, kCompany);
            if (length >= needed) {
                ASSERT_EQ(company, "Drovik") << length;
            } else if (company) {
                ASSERT_EQ(*company, "Drovik") << length;
            }
        }
        // The same through a file, at the places where the walk changes step.
        versiontest::TempDir dir;
        const std::string path = dir.File("cut.dll");
        for (const std::size_t length :
             {std::size_t{0}, std::size_t{2}, std::size_t{63}, std::size_t{pe.layout.peHeader + 30},
              std::size_t{pe.layout.sectionTable + 50},
              std::size_t{pe.layout.resourceDirectory + 20}, header - 1}) {
            testsupport::WriteFile(path, std::span(pe.bytes).first(length));
            EXPECT_EQ(platform::GetFileVersionInfoSizeA(path.c_str(), nullptr), 0u) << length;
        }
    }
}

TEST(version_malformed, DamagedHeadersAndDirectories) {
    struct Case {
        const char* what;
        std::function<void(Bytes&, const testsupport::PeLayout&, bool pe32plus)> damage;
        bool infoExpected = false;
        bool companyExpected = false;
    };
    auto dataDirectory = [](const testsupport::PeLayout& l, bool plus) {
        return l.optionalHeader + (plus ? 128u : 112u);
    };
    auto rsrcSection = [](const testsupport::PeLayout& l) { return l.sectionTable + 40u; };
    auto rel = [](const testsupport::PeLayout& l, std::uint32_t fileOffset) {
        return fileOffset - l.resourceDirectory;
    };
    const Case cases[] = {
        {"undamaged", [](Bytes&, auto&, bool) {}, true, true},
        {"no MZ", [](Bytes& b, auto&, bool) { Put16(b, 0, 0x4D5A); }},
        {"e_lfanew past the end", [](Bytes& b, auto&, bool) { Put32(b, 0x3C, 0xFFFFFFF0); }},
        {"e_lfanew 0", [](Bytes& b, auto&, bool) { Put32(b, 0x3C, 0); }},
        {"no PE signature", [](Bytes& b, auto& l, bool) { Put32(b, l.peHeader, 0x00014550); }},
        {"unknown optional header magic",
         [](Bytes& b, auto& l, bool) { Put16(b, l.optionalHeader, 0x107); }},
        {"optional header too small for the resource entry",
         [](Bytes& b, auto& l, bool) { Put16(b, l.peHeader + 20, 0x60); }},
        {"only two data directories",
         [](Bytes& b, auto& l, bool plus) { Put32(b, l.optionalHeader + (plus ? 108 : 92), 2); }},
        {"no resource directory",
         [&](Bytes& b, auto& l, bool plus) { Put32(b, dataDirectory(l, plus), 0); }},
        {"resource RVA in no section",
         [&](Bytes& b, auto& l, bool plus) { Put32(b, dataDirectory(l, plus), 0x7FFF0000); }},
        {"no sections", [](Bytes& b, auto& l, bool) { Put16(b, l.peHeader + 6, 0); }},
        {"65535 sections claimed, ours first",
         [](Bytes& b, auto& l, bool) { Put16(b, l.peHeader + 6, 0xFFFF); }, true, true},
        {".rsrc raw data past the end of the file",
         [&](Bytes& b, auto& l, bool) { Put32(b, rsrcSection(l) + 20, 0x7FFFFFF0); }},
        {".rsrc without raw data",
         [&](Bytes& b, auto& l, bool) { Put32(b, rsrcSection(l) + 16, 0); }},
        {"root directory claims 131070 entries",
         [](Bytes& b, auto& l, bool) {
             Put16(b, l.resourceDirectory + 12, 0xFFFF);
             Put16(b, l.resourceDirectory + 14, 0xFFFF);
         },
         true, true},
        {"type 16 leads to data, not a directory",
         [&](Bytes& b, auto& l, bool) {
             Put32(b, l.versionTypeEntry + 4, rel(l, l.versionNameDirectory));
         }},
        {"type directory past the resource area",
         [](Bytes& b, auto& l, bool) { Put32(b, l.versionTypeEntry + 4, 0x8FFFFFF0); }},
        {"type 16 loops back to the root",
         [](Bytes& b, auto& l, bool) { Put32(b, l.versionTypeEntry + 4, 0x80000000); }},
        {"name loops back to the root",
         [](Bytes& b, auto& l, bool) { Put32(b, l.versionNameDirectory + 20, 0x80000000); }},
        {"name loops to its own directory",
         [&](Bytes& b, auto& l, bool) {
             Put32(b, l.versionNameDirectory + 20, 0x80000000 | rel(l, l.versionNameDirectory));
         }},
        {"language leads to a directory",
         [&](Bytes& b, auto& l, bool) {
             Put32(b, l.versionLanguageDirectory + 20,
                   0x80000000 | rel(l, l.versionLanguageDirectory));
         }},
        {"language directory without entries",
         [](Bytes& b, auto& l, bool) { Put16(b, l.versionLanguageDirectory + 14, 0); }},
        {"data RVA in no section",
         [](Bytes& b, auto& l, bool) { Put32(b, l.versionDataEntries[0], 0x7FFF0000); }},
        // A root longer than its data entry or the file is read as far as
        // they go, as version.dll reads it.
        {"data size smaller than the root block",
         [](Bytes& b, auto& l, bool) { Put32(b, l.versionDataEntries[0] + 4, 40); }, true, false},
        {"data size 2 bytes short of the root block",
         [](Bytes& b, auto& l, bool) {
             const auto root = static_cast<std::uint16_t>(
                 std::to_integer<unsigned>(b[l.versionData[0]]) |
                 std::to_integer<unsigned>(b[l.versionData[0] + 1]) << 8);
             Put16(b, l.versionData[0], static_cast<std::uint16_t>(root + 2));
         },
         true, true},
        {"data size far too large",
         [](Bytes& b, auto& l, bool) { Put32(b, l.versionDataEntries[0] + 4, 0xFFFFFFFF); }, true,
         true},
        {"root wLength 0", [](Bytes& b, auto& l, bool) { Put16(b, l.versionData[0], 0); }},
        {"root wLength 5", [](Bytes& b, auto& l, bool) { Put16(b, l.versionData[0], 5); }},
        {"root wLength past the resource",
         [](Bytes& b, auto& l, bool) { Put16(b, l.versionData[0], 0xFFFF); }, true, true},
        {"root wLength shorter than its contents",
         [](Bytes& b, auto& l, bool) { Put16(b, l.versionData[0], 60); }, true, false},
    };
    for (const bool pe32plus : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (pe32plus ? "PE32+: " : "PE32: ") << c.what);
            auto pe = SamplePe(pe32plus);
            c.damage(pe.bytes, pe.layout, pe32plus);
            const auto info = InfoOf(pe.bytes);
            EXPECT_EQ(!info.empty(), c.infoExpected);
            EXPECT_EQ(TextOf(info, kCompany).has_value(), c.companyExpected);
        }
    }
}

// Version trees with bad lengths, keys and values, given straight to the
// buffer builder and the query.
TEST(version_malformed, DamagedBlocks) {
    auto tableWith = [](std::vector<VersionBlock> strings) {
        testsupport::VersionInfo info;
        info.stringTables = {{"041204B0", {}}};
        auto tree = testsupport::VersionTree(info);
        tree.children[0].children[0].children = std::move(strings);
        return testsupport::Encode(tree);
    };
    auto text = testsupport::TextValue;
    auto withValue = [](VersionBlock block, Bytes value, std::optional<std::uint16_t> length) {
        block.value = std::move(value);
        block.valueLength = length;
        return block;
    };
    auto utf16 = [](std::string_view s) { return testsupport::Utf16(s); };
    auto cat = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Bytes nul(2);

    struct Case {
        const char* what;
        Bytes tree;
        std::optional<std::string> a; // the value of key "A", nullopt: query fails
        std::optional<std::string> b;
        std::optional<unsigned> aLength = std::nullopt;
    };
    VersionBlock a = text("A", "alpha");
    VersionBlock b = text("B", "beta");
    auto longer = a;
    longer.length = 0x7FFF;
    auto zero = a;
    zero.length = 0;
    auto three = a;
    three.length = 3;
    VersionBlock unterminatedKey = testsupport::MakeBlock("A", 1);
    unterminatedKey.keyTerminated = false;
    const Case cases[] = {
        {"well formed", tableWith({a, b}), "alpha", "beta", 6},
        {"child longer than its parent", tableWith({longer, b}), std::nullopt, std::nullopt},
        {"child of length 0", tableWith({zero, b}), std::nullopt, std::nullopt},
        {"child shorter than a header", tableWith({three, b}), std::nullopt, std::nullopt},
        {"wValueLength far past the block",
         tableWith({withValue(a, cat(utf16("abc"), nul), 0xFFFF), b}), "abc", "beta", 4},
        {"value without its NUL", tableWith({withValue(a, utf16("abc"), 3), b}), "abc", "beta", 3},
        {"NUL inside the value",
         tableWith({withValue(a, cat(cat(utf16("ab"), nul), utf16("cd")), 5)}), "ab", std::nullopt,
         5},
        {"odd number of value bytes",
         tableWith({withValue(a, cat(utf16("ab"), Bytes{std::byte{0x41}}), 3), b}), "ab", "beta",
         2},
        {"key without its NUL", tableWith({unterminatedKey, b}), std::nullopt, "beta"},
        {"unpaired surrogates",
         tableWith(
             {withValue(a,
                        cat(cat(Bytes{std::byte{0x00}, std::byte{0xD8}}, utf16("x")),
                            Bytes{std::byte{0x00}, std::byte{0xDC}, std::byte{0}, std::byte{0}}),
                        4)}),
         "\xEF\xBF\xBDx\xEF\xBF\xBD", std::nullopt, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::byte> info(
            platform::verinfo::versionInfoSize(static_cast<std::uint16_t>(c.tree.size())));
        ASSERT_TRUE(platform::verinfo::buildVersionInfo(c.tree, info));
        EXPECT_EQ(TextOf(info, "\\StringFileInfo\\041204B0\\A"), c.a);
        EXPECT_EQ(TextOf(info, "\\StringFileInfo\\041204B0\\B"), c.b);
        if (c.aLength) {
            const auto found =
                platform::verinfo::queryValue(info.data(), "\\StringFileInfo\\041204B0\\A");
            ASSERT_TRUE(found);
            EXPECT_EQ(found->length, *c.aLength);
        }
    }

    // A binary value that claims more than its block holds is cut at the block.
    auto translation = testsupport::VersionTree(SampleInfo());
    translation.children[1].children[0].valueLength = 400;
    const Bytes encoded = testsupport::Encode(translation);
    std::vector<std::byte> info(
        platform::verinfo::versionInfoSize(static_cast<std::uint16_t>(encoded.size())));
    ASSERT_TRUE(platform::verinfo::buildVersionInfo(encoded, info));
    const auto found = platform::verinfo::queryValue(info.data(), "\\VarFileInfo\\Translation");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->length, 4u);
}

// A text's UTF-8 copy goes where its UTF-16 lay, shifted into the room after
// the tree: one that grew past the room's end (Korean takes 3 bytes a
// character, 2 in the tree) moves back to end there, and one longer than the
// whole room (a tree that is nearly all one such text) is cut to the whole
// characters that fit. Each stays inside the buffer of the size the size
// call gives.
TEST(version_malformed, LongNonAsciiTextsStayInTheRoom) {
    std::string korean;
    for (int i = 0; i < 100; ++i)
        korean += "한";

    testsupport::VersionInfo last;
    last.fixed.reset();
    last.stringTables = {{"041204B0", {{"CompanyName", "Drovik"}, {"Comments", korean}}}};
    const Bytes alone = testsupport::Encode(
        testsupport::MakeBlock("VS_VERSION_INFO", 0, {testsupport::TextValue("A", korean)}));
    // The room is as long as the tree: the whole characters that fit in it
    // with the NUL, fewer than the text has.
    const std::string cut = korean.substr(0, 3 * ((alone.size() - 1) / 3));
    ASSERT_LT(cut.size(), korean.size());

    struct Case {
        const char* what;
        Bytes tree;
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"last text of the tree", testsupport::VersionResource(last),
         "\\StringFileInfo\\041204B0\\Comments", korean},
        {"the tree nearly all one text", alone, "\\A", cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::byte> info(
            platform::verinfo::versionInfoSize(static_cast<std::uint32_t>(c.tree.size())));
        ASSERT_TRUE(platform::verinfo::buildVersionInfo(c.tree, info));
        EXPECT_EQ(TextOf(info, c.path), c.expected);
    }
    // The company's copy, asked after the long one, is still whole.
    std::vector<std::byte> info(
        platform::verinfo::versionInfoSize(static_cast<std::uint32_t>(cases[0].tree.size())));
    ASSERT_TRUE(platform::verinfo::buildVersionInfo(cases[0].tree, info));
    ASSERT_TRUE(platform::verinfo::queryValue(info.data(), cases[0].path));
    EXPECT_EQ(TextOf(info, "\\StringFileInfo\\041204B0\\CompanyName"), "Drovik");
}

TEST(version_malformed, NestingDeeperThanAnyRealTree) {
    VersionBlock block = testsupport::TextValue("k", "deep");
    for (int level = 0; level < 40; ++level)
        block = testsupport::MakeBlock("k", 1, {std::move(block)});
    const VersionBlock root = testsupport::MakeBlock("VS_VERSION_INFO", 0, {std::move(block)});
    const Bytes tree = testsupport::Encode(root);
    std::vector<std::byte> info(
        platform::verinfo::versionInfoSize(static_cast<std::uint16_t>(tree.size())));
    ASSERT_TRUE(platform::verinfo::buildVersionInfo(tree, info));
    EXPECT_EQ(TextOf(info, "\\k\\k\\k"), "");
    std::string deep;
    for (int level = 0; level < 41; ++level)
        deep += "\\k";
    EXPECT_EQ(TextOf(info, deep), std::nullopt);
}

// A 100 MB file, nearly all hole, with its resources at the far end: the
// reader finds them and reads a few kilobytes, not the file.
TEST(version_malformed, HugeSparseFileReadsOnlyWhatItNeeds) {
    versiontest::TempDir dir;
    auto pe = SamplePe(false);
    constexpr std::uint64_t kSize = 100ull << 20;
    const std::uint32_t rsrcFile = pe.layout.resourceDirectory;
    const std::uint64_t rsrcLength = pe.bytes.size() - rsrcFile;
    const auto farOffset = static_cast<std::uint32_t>(kSize - rsrcLength);
    Put32(pe.bytes, pe.layout.sectionTable + 40 + 20, farOffset); // .rsrc PointerToRawData
    const std::string path = dir.File("sparse.dll");
    testsupport::WriteFile(path, std::span(pe.bytes).first(rsrcFile), kSize);
    testsupport::WriteAt(path, farOffset, std::span(pe.bytes).subspan(rsrcFile));

    const versiontest::VersionData data(path);
    EXPECT_EQ(data.Text(kCompany), "Drovik");

    platform::verinfo::ReadTrace trace;
    EXPECT_GT(platform::verinfo::fileVersionInfoSize(path.c_str(), 0x0409, &trace), 0u);
    const std::uint64_t bytesRead =
        std::accumulate(trace.begin(), trace.end(), std::uint64_t{0},
                        [](std::uint64_t sum, const auto& range) { return sum + range.second; });
    EXPECT_LT(bytesRead, 16u * 1024u);
}

} // namespace
