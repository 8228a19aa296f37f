// The version data of whole files, read through the three public calls the
// file-properties report uses.

#include "version_test_util.h"

#include "platform/version/language.h"
#include "platform/version/language_table.h"
#include "platform/version/version_reader.h"
#include "platform/version/version_tree.h"
#include "support/loaded_library.h"
#include "support/pe_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string_view>

namespace {

using platform::DWORD;
using platform::UINT;
using testsupport::Translation;
using versiontest::ScopedLocale;
using versiontest::TempDir;
using versiontest::VersionData;

// Builds PE files with chosen version resources in a temporary folder, then checks what the size,
// data and query calls give back. WritePe turns a spec into a file, WriteVersion wraps one
// VersionInfo in such a spec, and most tests hand the resulting path to VersionData and query
// that. The strings here are shared by several tests and mix Korean, signs and a character outside
// the BMP, so lookups also exercise the conversion from UTF-16 to UTF-8. Tests about offsets,
// locale names or file reads call the verinfo functions underneath directly.
const std::vector<std::pair<std::string, std::string>> kAllKeys = {
    {"CompanyName", "드로빅 소프트"},
    {"FileDescription", "모듈 정보 보기"},
    {"FileVersion", "1.7.0.12"},
    {"InternalName", "DrovikDLLInfo"},
    {"OriginalFilename", "DrovikDLLInfo.exe"},
    {"LegalCopyright", "Copyright © 2024 드로빅"},
    {"LegalTrademarks", "Drovik™"},
    {"ProductDescription", "프로세스와 모듈"},
    {"ProductName", "Drovik DLL Info"},
    {"ProductVersion", "1.7"},
    {"Comments", "𝄞 outside the BMP"},
};

// Returns the path so that a call can be nested in the construction of a VersionData. The same
// name in the same folder gives the same path again.
std::string WritePe(const TempDir& dir, const std::string& name, const testsupport::PeSpec& spec) {
    const std::string path = dir.File(name);
    testsupport::WriteFile(path, testsupport::BuildPe(spec).bytes);
    return path;
}

// The file name depends only on pe32plus, so a second call with the same folder writes to the same
// path; BufferSizeAndChangedFile relies on that to change a file between two calls. The language
// is the one the resource is filed under and is independent of the table keys and translations
// inside info.
std::string WriteVersion(const TempDir& dir, const testsupport::VersionInfo& info,
                         bool pe32plus = false, std::uint16_t language = 0x0412) {
    testsupport::PeSpec spec;
    spec.pe32plus = pe32plus;
    spec.versions = {{language, testsupport::VersionResource(info)}};
    return WritePe(dir, pe32plus ? "plus.dll" : "pe32.dll", spec);
}

TEST(version_file, FullReportFromPe32AndPe32Plus) {
    for (const bool pe32plus : {false, true}) {
        SCOPED_TRACE(pe32plus ? "PE32+" : "PE32");
        TempDir dir;
        testsupport::VersionInfo info;
        // The flags have bits outside the mask on purpose: 0x27 & 0x05 is 0x05, so a reader that
        // applied the mask would lose 0x22 and fail the check below.
        info.fixed->flagsMask = 0x05;
        info.fixed->flags = 0x27;
        info.stringTables = {{"041204B0", kAllKeys}};
        info.translations = {{Translation(0x0412, 0x04B0)}};
        const VersionData data(WriteVersion(dir, info, pe32plus));
        ASSERT_FALSE(data.Empty());

        for (const auto& [key, value] : kAllKeys)
            EXPECT_EQ(data.Text("\\StringFileInfo\\041204B0\\" + key), value) << key;
        // The language is the low word and the code page the high one, so 0x0412 with 0x04B0 reads
        // back as 0x04B00412.
        EXPECT_EQ(data.Translations(), std::vector<std::uint32_t>{0x04B00412});

        const auto fixed = data.Fixed();
        ASSERT_TRUE(fixed);
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
        EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
        EXPECT_EQ(fixed->dwProductVersionMS, 0x00050006u);
        // Both words exactly as stored: the report masks them itself.
        EXPECT_EQ(fixed->dwFileFlagsMask, 0x05u);
        EXPECT_EQ(fixed->dwFileFlags, 0x27u);
    }
}

// On Windows the lookup is version.dll's, which answers with the stored
// UTF-16 value; the copy handed out must be what queryValue gives for the
// same block. Other offsets, binary values among them, have no copy.
TEST(version_file, NarrowCopyOfTheValueAtAnOffset) {
    TempDir dir;
    testsupport::VersionInfo info;
    info.stringTables = {{"041204B0", kAllKeys}};
    info.translations = {{Translation(0x0412, 0x04B0)}};
    const VersionData data(WriteVersion(dir, info));
    ASSERT_FALSE(data.Empty());
    // One block of std::byte for both lookups, so that the pointers they return can be compared
    // with each other and turned into offsets.
    std::vector<std::byte> buffer(data.Buffer().size());
    std::memcpy(buffer.data(), data.Buffer().data(), buffer.size());
    // A version block starts with its own length as a little-endian 16-bit word: bytes 34 03 mean
    // 0x0334. The search below ends there, so a match can only be the stored UTF-16 inside the
    // tree.
    const std::uint32_t rootLength =
        std::to_integer<std::uint32_t>(buffer[0]) | std::to_integer<std::uint32_t>(buffer[1]) << 8;

    for (const auto& [key, value] : kAllKeys) {
        SCOPED_TRACE(key);
        // Where the value's UTF-16 lies in the tree.
        auto wide = testsupport::Utf16(value);
        wide.resize(wide.size() + 2);
        const auto stored =
            std::search(buffer.begin(), buffer.begin() + rootLength, wide.begin(), wide.end());
        ASSERT_NE(stored, buffer.begin() + rootLength);
        // narrowValueAt takes the distance from the start of the block, not from the string's own
        // header.
        const auto offset = static_cast<std::uint32_t>(stored - buffer.begin());
        const auto narrow = platform::verinfo::narrowValueAt(buffer.data(), offset);
        ASSERT_TRUE(narrow);
        EXPECT_EQ(reinterpret_cast<const char*>(narrow->data), value);
        const auto text =
            platform::verinfo::queryValue(buffer.data(), "\\StringFileInfo\\041204B0\\" + key);
        ASSERT_TRUE(text);
        // Compares addresses, not text: both ways of asking must lead to the same copy.
        EXPECT_EQ(narrow->data, text->data);
        EXPECT_EQ(narrow->length, text->length);
        // Two bytes on is the value's second UTF-16 unit. A copy belongs to the exact start of a
        // value, so an offset inside one must give nothing.
        EXPECT_FALSE(platform::verinfo::narrowValueAt(buffer.data(), offset + 2));
    }
    // Both queries succeed, which proves that the offsets are real values; they get no narrow copy
    // because they are binary.
    for (const char* binary : {"\\VarFileInfo\\Translation", "\\"}) {
        const auto found = platform::verinfo::queryValue(buffer.data(), binary);
        ASSERT_TRUE(found) << binary;
        EXPECT_FALSE(platform::verinfo::narrowValueAt(
            buffer.data(), static_cast<std::uint32_t>(found->data - buffer.data())))
            << binary;
    }
    // An offset beyond the tree's own length must be turned down instead of being matched to a
    // nearby value.
    EXPECT_FALSE(platform::verinfo::narrowValueAt(buffer.data(), rootLength + 100));
}

TEST(version_file, TextLengthCountsUtf16Characters) {
    TempDir dir;
    testsupport::VersionInfo info;
    info.stringTables = {{"041204B0", {{"CompanyName", "드로빅"}, {"Comments", "𝄞"}}}};
    const VersionData data(WriteVersion(dir, info));
    // The length counts UTF-16 units although the text handed out is UTF-8. The Korean name takes
    // nine bytes there and the clef four, yet the lengths are 4 and 3 with the NUL, so a caller
    // must not use the length as a byte count for the text.
    UINT length = 0;
    ASSERT_TRUE(data.Query("\\StringFileInfo\\041204B0\\CompanyName", nullptr, &length));
    EXPECT_EQ(length, 4u); // three characters and the NUL, as wValueLength says
    ASSERT_TRUE(data.Query("\\StringFileInfo\\041204B0\\Comments", nullptr, &length));
    EXPECT_EQ(length, 3u); // a surrogate pair and the NUL
}

// In a language identifier the low ten bits are the primary language and the bits above them the
// sublanguage: 0x0C07 is language 7, German, with sublanguage 3, Austria. The rows show that the
// encoding after the dot does not matter, that a modifier such as @euro which names no script or
// variant changes nothing, and that unknown names, C, POSIX and the empty name all give 0x0409.
TEST(version_file, LocaleNamesToLanguages) {
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"ko_KR.UTF-8", 0x0412},
        {"ko_KR", 0x0412},
        {"ko", 0x0412},
        {"en_US.UTF-8", 0x0409},
        {"en_GB", 0x0809},
        {"de_DE@euro", 0x0407},
        {"de_AT.UTF-8", 0x0C07},
        {"fr_FR", 0x040C},
        {"ja_JP.eucJP", 0x0411},
        {"zh_CN.GB2312", 0x0804},
        {"zh_TW.Big5", 0x0404},
        {"es_ES", 0x0C0A},
        {"it_IT", 0x0410},
        {"ru_RU.KOI8-R", 0x0419},
        {"pt_BR", 0x0416},
        {"pt_PT", 0x0816},
        // Languages a short list of common locales left out.
        {"lt_LT.UTF-8", 0x0427},
        {"sl_SI.UTF-8", 0x0424},
        {"hr_HR.UTF-8", 0x041A},
        {"et_EE.UTF-8", 0x0425},
        {"lv_LV.UTF-8", 0x0426},
        {"si_LK", 0x045B},
        {"fil_PH", 0x0464},
        {"yue_HK", 0x048E},
        // The script: named by the modifier, else the one glibc writes it in.
        {"sr_RS.UTF-8@latin", 0x241A},
        {"sr_RS@latin", 0x241A},
        {"sr_RS", 0x281A},
        {"sr_ME", 0x301A},
        {"uz_UZ", 0x0443},
        {"uz_UZ@cyrillic", 0x0843},
        {"ks_IN", 0x0460},
        {"ks_IN@devanagari", 0x0860},
        {"mn_MN", 0x0450},
        {"pa_PK", 0x0846},
        {"iu_CA", 0x045D},
        {"be_BY@latin", 0x0423},
        // A variant only where the name asks for it.
        {"ca_ES.UTF-8@valencia", 0x0803},
        {"ca_ES", 0x0403},
        {"ca_ES@euro", 0x0403},
        // Norwegian: glibc's no_NO is Bokmål.
        {"nb_NO", 0x0414},
        {"no_NO", 0x0414},
        {"nn_NO", 0x0814},
        // A country without an identifier of its own: the language's own
        // country, else its default sublanguage.
        {"de_BE", 0x0407},
        {"en_DK", 0x0409},
        {"es", 0x0C0A},
        {"sr", 0x0C1A},
        {"C", 0x0409},
        {"POSIX", 0x0409},
        {"C.UTF-8", 0x0409},
        {"xx_YY", 0x0409},
        {"", 0x0409},
    };
    for (const auto& [name, language] : cases)
        EXPECT_EQ(platform::verinfo::languageFromLocaleName(name), language) << name;
}

// Every identifier of the reference whose tag a POSIX name can spell comes
// back from that name: lt-LT from lt_LT, sr-Latn-RS from sr_RS@latin.
TEST(version_file, EveryLanguageTagWithACountryRoundTrips) {
    // Pairs a tag's script with the modifier that spells it. The empty script has an entry too, so
    // tags without a script pass through the same lookup and get no modifier.
    const std::pair<std::string_view, std::string_view> modifiers[] = {
        {"", ""}, {"Latn", "@latin"}, {"Cyrl", "@cyrillic"}, {"Deva", "@devanagari"}};
    // The filters below skip tags silently, so the count is what shows that the loop tested
    // something; an empty table would otherwise pass.
    int checked = 0;
    for (const auto& [langId, tag] : platform::verinfo::kLanguageTags) {
        std::vector<std::string_view> subtags;
        // Splits at the dashes. At the last piece find returns npos, and substr with that length
        // takes the whole rest, so the piece is stored before the loop ends: sr-Latn-RS becomes
        // sr, Latn and RS.
        for (std::string_view rest = tag;;) {
            const std::size_t dash = rest.find('-');
            subtags.push_back(rest.substr(0, dash));
            if (dash == std::string_view::npos)
                break;
            rest.remove_prefix(dash + 1);
        }
        // language[-Script]-REGION only; an alternate sort (es-ES_tradnl), an
        // extended language or a variant has no such spelling.
        if (tag.find('_') != std::string_view::npos || subtags.size() < 2 || subtags.size() > 3 ||
            subtags.back().size() != 2)
            continue;
        // The middle of three subtags is taken as the script without a check of its form; whatever
        // is not in the modifier list drops out in the lookup that follows. A tag like
        // ca-ES-valencia does not get here, as its last subtag is longer than two letters.
        const std::string_view script = subtags.size() == 3 ? subtags[1] : "";
        const auto modifier = std::find_if(std::begin(modifiers), std::end(modifiers),
                                           [&](const auto& m) { return m.first == script; });
        if (modifier == std::end(modifiers))
            continue; // Arab, Mong, ...: no modifier names them
        const std::string name = std::string(subtags[0]) + "_" + std::string(subtags.back()) +
                                 std::string(modifier->second);
        EXPECT_EQ(platform::verinfo::languageFromLocaleName(name), langId) << tag << " as " << name;
        ++checked;
    }
    EXPECT_GT(checked, 200); // the table is the full reference, not a short list
}

// One resource stored in several languages: which one the report shows.
TEST(version_file, LanguageChoiceFollowsTheLocale) {
    // A null pointer and an empty string are separate inputs for the three variables: the last row
    // passes both LC_ALL and LC_MESSAGES as empty and expects LANG to decide.
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::vector<std::uint16_t> stored; // directory order
        std::uint16_t expected;
    };
    // The order of preference is neutral, the user's exact language, its primary language with
    // neutral sublanguage, English, then the first entry. The expected language is never stored
    // first except in the row that tests the first entry, so taking the first one blindly would
    // fail the others. That row lists 0x0412 before 0x0411, which also rules out picking the
    // lowest number.
    const Case cases[] = {
        {nullptr, nullptr, "ko_KR.UTF-8", {0x0409, 0x0412, 0x0407}, 0x0412},
        {nullptr, nullptr, "en_US.UTF-8", {0x0412, 0x0409, 0x0407}, 0x0409},
        {nullptr, nullptr, "C", {0x0412, 0x0409}, 0x0409},
        {nullptr, nullptr, nullptr, {0x0412, 0x0409}, 0x0409},
        {nullptr, nullptr, "de_DE.UTF-8", {0x0412, 0x0407, 0x0409}, 0x0407},
        // Neutral comes before even the user's own language.
        {nullptr, nullptr, "ko_KR.UTF-8", {0x0412, 0x0000}, 0x0000},
        // The primary language with neutral sublanguage, before English.
        {nullptr, nullptr, "ko_KR.UTF-8", {0x0409, 0x0012}, 0x0012},
        // Neither the user's language nor English: the first entry.
        {nullptr, nullptr, "fr_FR.UTF-8", {0x0412, 0x0411}, 0x0412},
        {nullptr, nullptr, "fr_FR.UTF-8", {0x0412, 0x0409}, 0x0409},
        // LC_ALL, then LC_MESSAGES, then LANG; empty ones do not count.
        {"ko_KR.UTF-8", "de_DE", "en_US", {0x0409, 0x0407, 0x0412}, 0x0412},
        {nullptr, "de_DE", "ko_KR", {0x0409, 0x0407, 0x0412}, 0x0407},
        {"", "", "ko_KR", {0x0409, 0x0407, 0x0412}, 0x0412},
    };
    for (const bool pe32plus : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (pe32plus ? "PE32+ " : "PE32 ") << (c.lcAll ? c.lcAll : "-") << " "
                         << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-"));
            TempDir dir;
            testsupport::PeSpec spec;
            spec.pe32plus = pe32plus;
            for (const std::uint16_t language : c.stored) {
                testsupport::VersionInfo info;
                // Each resource names its own language in its translation, so the translation read
                // back tells which of them was chosen.
                info.translations = {{Translation(language, 0x04B0)}};
                spec.versions.emplace_back(language, testsupport::VersionResource(info));
            }
            const std::string path = WritePe(dir, "multi.dll", spec);
            // Has to be in place before VersionData reads the file: the choice is made during that
            // read, and the buffer then holds the chosen resource.
            const ScopedLocale locale(c.lcAll, c.lcMessages, c.lang);
            const VersionData data(path);
            ASSERT_FALSE(data.Empty());
            EXPECT_EQ(data.Translations(),
                      std::vector<std::uint32_t>{Translation(c.expected, 0x04B0)});
        }
    }
}

// Each path must fail in both calls, whatever the reason: no version resource, no PE file, not a
// regular file, no permission or no such file.
TEST(version_file, FilesWithoutVersionDataGiveSizeZero) {
    TempDir dir;
    testsupport::PeSpec noVersion;
    const std::string pe = WritePe(dir, "noversion.dll", noVersion);
    const std::string text = dir.File("notes.txt");
    std::ofstream(text) << "MZ is not enough to make a PE file\n";
    const std::string empty = dir.File("empty.dll");
    // Braces are needed: with parentheses this statement would declare a variable named empty
    // instead of creating the file.
    std::ofstream{empty};
    const std::string fifo = dir.File("fifo");
    // A pipe without a writer. A plain blocking open for reading would wait here for ever, so the
    // call has to avoid that as well as report no data.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string unreadable = dir.File("unreadable.dll");
    // This file does hold version data, so a size of zero can only come from the failure to open
    // it.
    testsupport::VersionInfo info;
    info.stringTables = {{"041204B0", {{"CompanyName", "x"}}}};
    testsupport::PeSpec withVersion;
    withVersion.versions = {{0x0412, testsupport::VersionResource(info)}};
    testsupport::WriteFile(unreadable, testsupport::BuildPe(withVersion).bytes);
    ::chmod(unreadable.c_str(), 0);

    std::vector<std::string> paths = {
        pe, text, empty, fifo, dir.Path().string(), "/dev/null", dir.File("missing.dll"), ""};
    if (::geteuid() != 0) // root reads it all the same
        paths.push_back(unreadable);
    // A real ELF object: this process's own C library, on any architecture.
    const std::string libc = testsupport::LoadedCLibrary();
    // A wrong or empty path would give size zero as well, and the ELF case would then pass without
    // an ELF file being read.
    ASSERT_TRUE(std::filesystem::is_regular_file(libc)) << "C library not found: '" << libc << "'";
    paths.push_back(libc);
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        // Starts at a value other than zero, so the check below proves that the call writes the
        // handle even when it fails.
        DWORD handle = 7;
        EXPECT_EQ(platform::GetFileVersionInfoSizeA(path.c_str(), &handle), 0u);
        EXPECT_EQ(handle, 0u);
        std::vector<char> buffer(4096, 'x');
        EXPECT_EQ(platform::GetFileVersionInfoA(path.c_str(), 0, buffer.size(), buffer.data()), 0);
    }
    // A null name counts as a file without version data, and a null handle means that the caller
    // does not want it.
    EXPECT_EQ(platform::GetFileVersionInfoSizeA(nullptr, nullptr), 0u);
}

TEST(version_file, TranslationsAndStringTables) {
    TempDir dir;
    {
        SCOPED_TRACE("no translation entry: strings are still there");
        testsupport::VersionInfo info;
        info.stringTables = {{"041204B0", {{"CompanyName", "드로빅"}}}};
        const VersionData data(WriteVersion(dir, info));
        // Without the entry the result is nullopt, not an empty list; the strings can still be
        // found by a caller who knows the table's key.
        EXPECT_EQ(data.Translations(), std::nullopt);
        EXPECT_EQ(data.Text("\\StringFileInfo\\041204B0\\CompanyName"), "드로빅");
    }
    {
        SCOPED_TRACE("several translations come back whole, in order");
        testsupport::VersionInfo info;
        info.translations = {{Translation(0x0412, 0x04B0), Translation(0x0409, 0x04E4),
                              Translation(0x0412, 0x03B5)}};
        const VersionData data(WriteVersion(dir, info));
        EXPECT_EQ(data.Translations(), info.translations);
    }
    {
        SCOPED_TRACE("a translation value with no entry at all");
        testsupport::VersionInfo info;
        // An empty list differs from leaving translations unset: it stores the Translation entry
        // with a value of length zero. The query therefore succeeds, and the 99 below must be
        // overwritten with 0.
        info.translations = std::vector<std::uint32_t>{};
        const VersionData data(WriteVersion(dir, info));
        UINT length = 99;
        EXPECT_TRUE(data.Query("\\VarFileInfo\\Translation", nullptr, &length));
        EXPECT_EQ(length, 0u);
    }
    {
        SCOPED_TRACE("string table under another language than the translation names");
        testsupport::VersionInfo info;
        // The lookup goes by the table's key alone. It does not use the translation to find a
        // table, nor fall back to the one table there is, so asking for 041204B0 fails while
        // 040904B0 answers.
        info.stringTables = {{"040904B0", kAllKeys}};
        info.translations = {{Translation(0x0412, 0x04B0)}};
        const VersionData data(WriteVersion(dir, info));
        for (const auto& [key, value] : kAllKeys) {
            EXPECT_EQ(data.Text("\\StringFileInfo\\041204B0\\" + key), std::nullopt) << key;
            EXPECT_EQ(data.Text("\\StringFileInfo\\040904B0\\" + key), value) << key;
        }
    }
    {
        SCOPED_TRACE("code page 3B5: the sub-block 041203B5");
        testsupport::VersionInfo info;
        // The key spells the language first and then the code page, four hex digits each, while
        // the translation value has the code page in its high word: 041203B5 against 0x03B50412.
        // 0x03B5 is code page 949.
        info.stringTables = {{"041203B5", {{"ProductName", "제품"}}}};
        info.translations = {{Translation(0x0412, 0x03B5)}};
        const VersionData data(WriteVersion(dir, info));
        EXPECT_EQ(data.Translations(), std::vector<std::uint32_t>{0x03B50412});
        EXPECT_EQ(data.Text("\\StringFileInfo\\041203B5\\ProductName"), "제품");
        EXPECT_EQ(data.Text("\\StringFileInfo\\041204B0\\ProductName"), std::nullopt);
    }
}

TEST(version_file, EmptyValuesAndMissingFixedPart) {
    TempDir dir;
    testsupport::VersionInfo info;
    info.fixed.reset();
    info.stringTables = {{"041204B0", {{"Comments", ""}}}};
    // Built as a tree first, because a VersionInfo cannot express a string block without a value.
    // The first child of the root is StringFileInfo here, and its first child is the table
    // 041204B0.
    auto tree = testsupport::VersionTree(info);
    // Some compilers store an empty text as no value at all.
    tree.children[0].children[0].children.push_back(testsupport::MakeBlock("LegalTrademarks", 1));
    testsupport::PeSpec spec;
    spec.versions = {{0x0412, testsupport::Encode(tree)}};
    const VersionData data(WritePe(dir, "empty-values.dll", spec));
    ASSERT_FALSE(data.Empty());

    UINT length = 99;
    // Both forms of an empty text read as "", and only the length tells them apart: 1 for a stored
    // NUL, 0 for a block with no value.
    EXPECT_EQ(data.Text("\\StringFileInfo\\041204B0\\Comments"), "");
    ASSERT_TRUE(data.Query("\\StringFileInfo\\041204B0\\Comments", nullptr, &length));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(data.Text("\\StringFileInfo\\041204B0\\LegalTrademarks"), "");
    ASSERT_TRUE(data.Query("\\StringFileInfo\\041204B0\\LegalTrademarks", nullptr, &length));
    EXPECT_EQ(length, 0u);
    // The root's value comes with the length it has, none or short, as
    // version.dll gives it: the caller judges it.
    ASSERT_TRUE(data.Query("\\", nullptr, &length));
    // The query succeeds with length zero, so success alone does not mean that a VS_FIXEDFILEINFO
    // can be read; the length has to be checked first.
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(data.Fixed(), std::nullopt);
    testsupport::VersionInfo shortFixed;
    auto shortTree = testsupport::VersionTree(shortFixed);
    // Cuts the 52 bytes of VS_FIXEDFILEINFO to 48, which drops its last field.
    shortTree.value.resize(48);
    spec.versions = {{0x0412, testsupport::Encode(shortTree)}};
    const VersionData shortData(WritePe(dir, "short-fixed.dll", spec));
    ASSERT_TRUE(shortData.Query("\\", nullptr, &length));
    EXPECT_EQ(length, 48u);
}

// VerQueryValueA's answers for odd paths, on one file.
TEST(version_file, QueryPaths) {
    TempDir dir;
    testsupport::VersionInfo info;
    info.stringTables = {{"041204B0",
                          {{"CompanyName", "Drovik"},
                           {"ProductName", "DLL Info"},
                           {"ProductNameExtra", "extra"},
                           {"Café", "non-ASCII key"}}}};
    info.translations = {{Translation(0x0412, 0x04B0)}};
    const VersionData data(WriteVersion(dir, info));
    ASSERT_FALSE(data.Empty());

    // What a path leads to. Fails means that the query itself returns false; a block that exists
    // without a value, such as StringFileInfo, counts as Text and reads as "".
    enum Kind { Fails, Fixed, Text, Binary };
    struct Case {
        const char* path;
        Kind kind;
        const char* text = "";
    };
    // The rows fix these rules: a run of backslashes counts as one, those at the start and end are
    // optional, a path of nothing else is the root, and a name must match in full. Product finds
    // neither ProductName nor ProductNameExtra, and CompanyName\More fails because a string has no
    // children.
    const Case cases[] = {
        {"\\", Fixed},
        {"", Fixed},
        {"\\\\\\", Fixed},
        {"\\StringFileInfo", Text, ""},
        {"\\\\StringFileInfo", Text, ""},
        {"\\StringFileInfo\\", Text, ""},
        {"\\StringFileInfo\\041204B0", Text, ""},
        {"\\StringFileInfo\\041204B0\\CompanyName", Text, "Drovik"},
        {"StringFileInfo\\041204B0\\CompanyName", Text, "Drovik"},
        {"\\StringFileInfo\\\\041204B0\\\\\\CompanyName\\", Text, "Drovik"},
        {"\\stringfileinfo\\041204b0\\COMPANYNAME", Text, "Drovik"},
        {"\\StringFileInfo\\041204B0\\ProductName", Text, "DLL Info"},
        {"\\StringFileInfo\\041204B0\\ProductNameExtra", Text, "extra"},
        {"\\StringFileInfo\\041204B0\\Café", Text, "non-ASCII key"},
        {"\\StringFileInfo\\041204B0\\cafÉ", Fails}, // only ASCII letters fold
        {"\\StringFileInfo\\041204B0\\Cafe", Fails},
        {"\\StringFileInfo\\041204B0\\Caf", Fails},
        {"\\StringFileInfo\\041204B0\\Product", Fails},
        {"\\StringFileInfo\\041204B0\\CompanyNameX", Fails},
        {"\\StringFileInfo\\041204B0\\CompanyName\\More", Fails},
        {"\\StringFileInfo\\041204B0\\Nonexistent", Fails},
        {"\\StringFileInfo\\041204B\\CompanyName", Fails},
        {"\\CompanyName", Fails},
        {"\\StringFileInfo ", Fails},
        {"/StringFileInfo/041204B0/CompanyName", Fails},
        {"\\VarFileInfo\\Translation", Binary},
        {"\\varfileinfo\\translation\\", Binary},
        {"\\VarFileInfo\\Translation\\0", Fails},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const void* value = nullptr;
        UINT length = 0;
        const bool found = data.Query(c.path, &value, &length);
        EXPECT_EQ(found, c.kind != Fails);
        if (!found)
            continue;
        if (c.kind == Fixed) {
            EXPECT_EQ(length, sizeof(platform::VS_FIXEDFILEINFO));
        } else if (c.kind == Binary) {
            // One translation of four bytes; binary values are counted in bytes, unlike text.
            EXPECT_EQ(length, 4u);
        } else {
            EXPECT_EQ(data.Text(c.path), c.text);
        }
    }

    void* value = nullptr;
    // A null block or a null place for the value makes the call return 0 instead of going through
    // the pointer.
    EXPECT_EQ(platform::VerQueryValueA(nullptr, "\\", &value, nullptr), 0);
    EXPECT_EQ(platform::VerQueryValueA(data.Buffer().data(), "\\", nullptr, nullptr), 0);
}

TEST(version_file, BufferSizeAndChangedFile) {
    TempDir dir;
    testsupport::VersionInfo info;
    info.stringTables = {{"041204B0", kAllKeys}};
    const std::string path = WriteVersion(dir, info);
    const DWORD size = platform::GetFileVersionInfoSizeA(path.c_str(), nullptr);
    // The buffer needs more than the resource's own bytes, because the strings are stored as
    // UTF-16 but handed out as UTF-8.
    ASSERT_GT(size, testsupport::VersionResource(info).size());

    // Too small a buffer: nothing is written past the length given.
    std::vector<char> buffer(size + 64, '\x5A');
    EXPECT_EQ(platform::GetFileVersionInfoA(path.c_str(), 0, size - 1, buffer.data()), 0);
    // Starts at size - 1, the first byte outside the length given. The 64 extra bytes at the end
    // leave room for an overrun to show itself as a changed 0x5A.
    for (std::size_t i = size - 1; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], '\x5A') << i;
    void* value = nullptr;
    // After the failed call the buffer must not pass for a version block, so a caller who ignores
    // the result still finds nothing in it.
    EXPECT_EQ(platform::VerQueryValueA(buffer.data(), "\\", &value, nullptr), 0);

    // The file grew between the two calls: the old size is no longer enough.
    testsupport::VersionInfo bigger = info;
    // 400 letters take 800 bytes as UTF-16 alone, enough to outgrow the size asked for earlier.
    bigger.stringTables[0].strings.emplace_back("PrivateBuild", std::string(400, 'p'));
    // The returned path is dropped because it is the one already in path: same folder, same
    // pe32.dll.
    WriteVersion(dir, bigger);
    EXPECT_EQ(platform::GetFileVersionInfoA(path.c_str(), 0, size, buffer.data()), 0);

    // It shrank: what is there still fits, and is what the file now says.
    testsupport::VersionInfo smaller;
    smaller.stringTables = {{"041204B0", {{"CompanyName", "new"}}}};
    WriteVersion(dir, smaller);
    // A length larger than the data needs is accepted, so a size obtained before the file shrank
    // still works.
    ASSERT_EQ(platform::GetFileVersionInfoA(path.c_str(), 0, size, buffer.data()), 1);
    UINT length = 0;
    ASSERT_EQ(platform::VerQueryValueA(buffer.data(), "\\StringFileInfo\\041204B0\\CompanyName",
                                       &value, &length),
              1);
    EXPECT_STREQ(static_cast<const char*>(value), "new");
    // The new resource has no FileVersion while the first one had, so an answer here would come
    // from old contents.
    EXPECT_EQ(platform::VerQueryValueA(buffer.data(), "\\StringFileInfo\\041204B0\\FileVersion",
                                       &value, &length),
              0);
}

// Each call walks the file afresh, and within one call no byte is read twice:
// the headers in one read (two when the section table runs past the first),
// the start of the resource area in one, and only what lies beyond that once
// more.
TEST(version_file, EachCallReadsEachRangeOnce) {
    struct Case {
        const char* what;
        bool pe32plus = false;
        std::string comments;           // a long one makes the resource outgrow one read
        std::uint16_t sectionCount = 0; // 0: the two sections the image has
        std::size_t reads = 0;
    };
    // The larger rows are sized to leave the first reads behind: 120 section headers of 40 bytes
    // make a table of 4800 bytes, and 6000 letters take 12000 bytes as UTF-16.
    const Case cases[] = {
        {"PE32", false, "", 0, 2},
        {"PE32+", true, "", 0, 2},
        {"section table past the first read", false, "", 120, 3},
        {"section table past the first read, PE32+", true, "", 120, 3},
        {"resource longer than the resource read", false, std::string(6000, 'c'), 0, 3},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::VersionInfo info;
        info.stringTables = {{"041204B0", {{"CompanyName", "Drovik"}}}};
        if (!c.comments.empty())
            info.stringTables[0].strings.emplace_back("Comments", c.comments);
        testsupport::PeSpec spec;
        spec.pe32plus = c.pe32plus;
        spec.versions = {{0x0412, testsupport::VersionResource(info)}};
        // Zeros enough behind the headers that the extra sections map nothing.
        spec.textSize = 0x2000;
        auto pe = testsupport::BuildPe(spec);
        // Patches the number of sections, which follows the four signature bytes and the two of
        // the machine type. The image itself keeps its two real sections, so only the length of
        // the table to be read grows.
        if (c.sectionCount != 0)
            testsupport::Put16(pe.bytes, pe.layout.peHeader + 6, c.sectionCount);
        const std::string path = dir.File("reads.dll");
        testsupport::WriteFile(path, pe.bytes);

        // Takes the trace by value, as it sorts it. The entries are pairs of offset and length;
        // once they are in order of offset, comparing neighbours is enough to rule out an overlap
        // between any two. A read of 100 bytes at 0 allows the next to start at 100 but not at 99.
        auto checkTrace = [&](platform::verinfo::ReadTrace trace) {
            EXPECT_EQ(trace.size(), c.reads);
            std::sort(trace.begin(), trace.end());
            for (std::size_t i = 1; i < trace.size(); ++i)
                EXPECT_LE(trace[i - 1].first + trace[i - 1].second, trace[i].first)
                    << "ranges " << i - 1 << " and " << i << " overlap";
        };
        // A trace for each call, so the expected count applies to the size call and the data call
        // separately.
        platform::verinfo::ReadTrace sizeTrace;
        const std::uint32_t size =
            platform::verinfo::fileVersionInfoSize(path.c_str(), 0x0412, &sizeTrace);
        ASSERT_GT(size, 0u);
        checkTrace(sizeTrace);

        platform::verinfo::ReadTrace dataTrace;
        std::vector<std::byte> buffer(size);
        ASSERT_TRUE(platform::verinfo::fileVersionInfo(path.c_str(), 0x0412, buffer, &dataTrace));
        checkTrace(dataTrace);
        // A reader could meet the read count by reading too little, so the contents are checked
        // too; the long comment is the part that needs the third read.
        const auto company =
            platform::verinfo::queryValue(buffer.data(), "\\StringFileInfo\\041204B0\\CompanyName");
        ASSERT_TRUE(company);
        EXPECT_STREQ(reinterpret_cast<const char*>(company->data), "Drovik");
        if (!c.comments.empty()) {
            const auto comments = platform::verinfo::queryValue(
                buffer.data(), "\\StringFileInfo\\041204B0\\Comments");
            ASSERT_TRUE(comments);
            EXPECT_EQ(reinterpret_cast<const char*>(comments->data), c.comments);
        }
    }
}

} // namespace
