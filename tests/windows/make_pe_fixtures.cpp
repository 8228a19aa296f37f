// Writes the PE files that version_diff reads through both version.dll and
// our reader: the shapes that decide each line of the file-properties report
// (which language entry, which translation, missing and empty values, flags
// and their mask) and a few odd ones that real resource compilers also
// write. Usage: make_pe_fixtures <folder>

#include "support/pe_builder.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace testsupport;

const char* const kKeys[] = {
    "CompanyName",      "FileDescription", "FileVersion",     "InternalName",
    "OriginalFilename", "LegalCopyright",  "LegalTrademarks", "ProductDescription",
    "ProductName",      "ProductVersion",  "Comments"};

// Every key of the report, each value naming its key and the table, so a
// value read from the wrong table or under the wrong key shows.
StringTable FullTable(const std::string& name, const std::string& tag) {
    StringTable table{name, {}};
    for (const char* key : kKeys)
        table.strings.emplace_back(key, tag + " " + key);
    return table;
}

VersionInfo Info(std::vector<StringTable> tables, std::vector<std::uint32_t> translations) {
    VersionInfo info;
    info.stringTables = std::move(tables);
    info.translations = std::move(translations);
    return info;
}

// One version resource per language, in ascending order of language as
// linkers sort resource directories (the platform's lookup relies on it).
Bytes Pe(std::vector<std::pair<std::uint16_t, Bytes>> versions, bool pe32plus = false) {
    PeSpec spec;
    spec.pe32plus = pe32plus;
    spec.versions = std::move(versions);
    return BuildPe(spec).bytes;
}

Bytes Pe(std::uint16_t language, const VersionInfo& info, bool pe32plus = false) {
    return Pe({{language, VersionResource(info)}}, pe32plus);
}

Bytes PeOfTree(std::uint16_t language, const VersionBlock& tree) {
    return Pe({{language, Encode(tree)}});
}

// The table block of the tree VersionTree makes for a one-table info.
VersionBlock& OnlyTable(VersionBlock& root) {
    return root.children.at(0).children.at(0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    auto write = [&](const std::string& name, const Bytes& bytes) {
        WriteFile(folder + "/" + name, bytes);
    };

    // Korean text, with characters outside the Korean code page (é, a
    // character above U+FFFF) that the narrow answer must render as the
    // platform does, and every report flag set in both words.
    VersionInfo korean = Info({{"041204B0",
                                {{"CompanyName", "드로빅 소프트"},
                                 {"FileDescription", "모듈 정보"},
                                 {"FileVersion", "1.7.0.12"},
                                 {"InternalName", "DrovikDLLInfo"},
                                 {"OriginalFilename", "DrovikDLLInfo.exe"},
                                 {"LegalCopyright", "© 드로빅, café"},
                                 {"LegalTrademarks", ""},
                                 {"ProductDescription", "모듈"},
                                 {"ProductName", "Drovik DLL Info"},
                                 {"ProductVersion", "1.7"},
                                 {"Comments", "𝄞 악보"}}}},
                              {Translation(0x0412, 0x04B0)});
    korean.fixed->flags = 0x2B;
    write("korean-pe32.dll", Pe(0x0412, korean));
    write("korean-pe32plus.dll", Pe(0x0412, korean, true));

    // Which language entry is read: neutral first; then the user's language,
    // its primary language with neutral sublanguage, English (US); else the
    // first. The tests run under the C locale (English) and Korean.
    auto tagged = [](std::uint16_t language, const std::string& tag) {
        char name[9];
        std::snprintf(name, sizeof name, "%04X04B0", language);
        return VersionResource(Info({FullTable(name, tag)}, {Translation(language, 0x04B0)}));
    };
    write("lang-neutral.dll", Pe({{0x0000, tagged(0x0000, "neutral")},
                                  {0x0409, tagged(0x0409, "english")},
                                  {0x0412, tagged(0x0412, "korean")}}));
    write("lang-user.dll",
          Pe({{0x0409, tagged(0x0409, "english")}, {0x0412, tagged(0x0412, "korean")}}));
    write("lang-primary.dll",
          Pe({{0x0012, tagged(0x0012, "korean-neutral")}, {0x0409, tagged(0x0409, "english")}}));
    write("lang-english.dll",
          Pe({{0x0407, tagged(0x0407, "german")}, {0x0409, tagged(0x0409, "english")}}));
    write("lang-first.dll",
          Pe({{0x0407, tagged(0x0407, "german")}, {0x0411, tagged(0x0411, "japanese")}}));
    write("lang-other-english.dll",
          Pe({{0x0809, tagged(0x0809, "british")}, {0x0C0A, tagged(0x0C0A, "spanish")}}));

    // The report reads the first translation only; a table under another
    // language or code page than that one is not found.
    write("translations-first.dll",
          Pe(0x0409, Info({FullTable("040904E4", "ansi"), FullTable("041204B0", "korean")},
                          {Translation(0x0409, 0x04E4), Translation(0x0412, 0x04B0)})));
    write("translations-mismatch.dll",
          Pe(0x0412, Info({FullTable("040904B0", "english")}, {Translation(0x0412, 0x04B0)})));
    write("translations-lowercase-table.dll",
          Pe(0x0412, Info({FullTable("041204b0", "korean")}, {Translation(0x0412, 0x04B0)})));
    write("translations-none.dll", Pe(0x0409, Info({FullTable("040904B0", "english")}, {})));
    VersionInfo noVarFileInfo = Info({FullTable("040904B0", "english")}, {});
    noVarFileInfo.translations.reset();
    write("translations-missing.dll", Pe(0x0409, noVarFileInfo));

    // Flags count only where the mask has them.
    const std::pair<const char*, std::pair<std::uint32_t, std::uint32_t>> flagCases[] = {
        {"flags-debug-masked-out.dll", {0x3E, 0x3F}},
        {"flags-special-beyond-mask.dll", {0x1F, 0x20}},
        {"flags-patched-only.dll", {0x3F, 0x04}},
        {"flags-all.dll", {0x3F, 0x3F}},
    };
    for (const auto& [name, flags] : flagCases) {
        VersionInfo info = Info({FullTable("040904B0", "flags")}, {Translation(0x0409, 0x04B0)});
        info.fixed->flagsMask = flags.first;
        info.fixed->flags = flags.second;
        write(name, Pe(0x0409, info));
    }
    VersionInfo noFixed = Info({FullTable("040904B0", "bare")}, {Translation(0x0409, 0x04B0)});
    noFixed.fixed.reset();
    write("fixed-missing.dll", Pe(0x0409, noFixed));

    // Keys: matched without regard to case and with their exact length.
    VersionInfo keys = Info({{"040904B0",
                              {{"companyname", "lower"},
                               {"FILEVERSION", "upper"},
                               {"ProductNameX", "longer"},
                               {"Product", "shorter"},
                               {"Comments", ""}}}},
                            {Translation(0x0409, 0x04B0)});
    write("keys-case-and-length.dll", Pe(0x0409, keys));

    // Values as resource compilers write them besides the usual: without
    // the NUL, with a length that leaves it out, with no value bytes at all,
    // and one stored as binary.
    {
        VersionBlock root = VersionTree(
            Info({{"040904B0", {{"CompanyName", "x"}}}}, {Translation(0x0409, 0x04B0)}));
        VersionBlock& table = OnlyTable(root);
        table.children.clear();
        VersionBlock noNul = MakeBlock("CompanyName", 1);
        noNul.value = Utf16("Unterminated");
        table.children.push_back(noNul);
        VersionBlock shortLength = TextValue("FileDescription", "Counted without NUL");
        shortLength.valueLength = 19;
        table.children.push_back(shortLength);
        VersionBlock empty = MakeBlock("FileVersion", 1);
        table.children.push_back(empty);
        VersionBlock binary = TextValue("ProductName", "Stored as binary");
        binary.type = 0;
        table.children.push_back(binary);
        write("values-odd-shapes.dll", PeOfTree(0x0409, root));
    }

    // Only the resource named 1 is the version resource: one under 102 alone
    // (as distlib's launchers carry it) is none, and beside a named one, 1
    // is read.
    {
        PeSpec only102;
        only102.otherVersions = {
            {102,
             {{0x0409, VersionResource(Info({FullTable("040904B0", "id102")},
                                            {Translation(0x0409, 0x04B0)}))}}}};
        write("name-102-only.dll", BuildPe(only102).bytes);
        PeSpec both;
        both.versions = {{0x0409, VersionResource(Info({FullTable("040904B0", "one")},
                                                       {Translation(0x0409, 0x04B0)}))}};
        both.otherVersions = {{0,
                               {{0x0409, VersionResource(Info({FullTable("040904B0", "named")},
                                                              {Translation(0x0409, 0x04B0)}))}},
                               "VERSIONINFO"}};
        write("name-string-and-1.dll", BuildPe(both).bytes);
    }

    // Two strings with one key: the first is the one found.
    write("keys-duplicate.dll",
          Pe(0x0409,
             Info({{"040904B0",
                    {{"CompanyName", "first"}, {"FileVersion", "1.0"}, {"CompanyName", "second"}}}},
                  {Translation(0x0409, 0x04B0)})));

    // Strings stored as binary (wType 0), as Mono's resource writer does.
    {
        VersionBlock root =
            VersionTree(Info({{"040904B0", {{"CompanyName", "Mono"}, {"FileVersion", "4.0.0.0"}}}},
                             {Translation(0x0409, 0x04B0)}));
        for (VersionBlock& string : OnlyTable(root).children)
            string.type = 0;
        write("values-binary-strings.dll", PeOfTree(0x0409, root));
    }

    // A fixed part shorter than VS_FIXEDFILEINFO.
    {
        VersionBlock root =
            VersionTree(Info({FullTable("040904B0", "short")}, {Translation(0x0409, 0x04B0)}));
        root.value.resize(48);
        write("fixed-short.dll", PeOfTree(0x0409, root));
    }

    // Resources that claim more than is there: a root 2 bytes longer than
    // its data entry, and a root and data entry that run 8 bytes past the end
    // of the file.
    {
        Bytes tree = VersionResource(
            Info({FullTable("040904B0", "short-entry")}, {Translation(0x0409, 0x04B0)}));
        Put16(tree, 0, static_cast<std::uint16_t>(tree.size() + 2));
        write("data-entry-short.dll", Pe({{0x0409, tree}}));

        write("root-past-end-of-file.dll",
              RootPastEndOfFile(VersionResource(
                  Info({FullTable("040904B0", "past-end")}, {Translation(0x0409, 0x04B0)}))));
    }

    // A folder and a file named in Korean and Greek, with Greek texts: paths
    // and texts both pass through the program's UTF-8 calls. The folder is
    // named to version_diff on its own.
    {
        const std::string named = folder + "/버전-έκδοση";
        std::filesystem::create_directories(named);
        VersionInfo greek = Info({{"040804B0",
                                   {{"CompanyName", "Δρόβικ Λογισμικό"},
                                    {"FileDescription", "Πληροφορίες μονάδων"},
                                    {"FileVersion", "2.0"},
                                    {"ProductName", "Drovik – 드로빅"},
                                    {"LegalCopyright", "© ΑΒΓ"},
                                    {"Comments", "ωμέγα Ω 𝄞"}}}},
                                 {Translation(0x0408, 0x04B0)});
        WriteFile(named + "/ελληνικά-모듈.dll", Pe(0x0408, greek));
    }

    // Files without version data.
    write("none-resources-without-version.dll", Pe({}));
    write("none-text-file.dll", Utf16("not a PE file"));
    write("none-empty.dll", {});
    return 0;
}
