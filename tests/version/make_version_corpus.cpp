// Writes the seed corpus of the version fuzzer (fuzz/corpus/version) from the
// PE builder: usage make_version_corpus <folder>. Run by hand when the
// builder learns new shapes; the files are committed.

#include "support/pe_builder.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    using namespace testsupport;

    VersionInfo full;
    full.fixed->flags = 0x0B;
    full.stringTables = {{"041204B0",
                          {{"CompanyName", "드로빅 소프트"},
                           {"FileDescription", "모듈 정보"},
                           {"FileVersion", "1.7.0.12"},
                           {"InternalName", "DrovikDLLInfo"},
                           {"OriginalFilename", "DrovikDLLInfo.exe"},
                           {"LegalCopyright", "© 드로빅"},
                           {"LegalTrademarks", ""},
                           {"ProductDescription", "모듈"},
                           {"ProductName", "Drovik DLL Info"},
                           {"ProductVersion", "1.7"},
                           {"Comments", "𝄞"}}}};
    full.translations = {{Translation(0x0412, 0x04B0), Translation(0x0409, 0x04B0)}};

    VersionInfo english;
    english.stringTables = {{"040903B5", {{"CompanyName", "Drovik"}}}};
    english.translations = {{Translation(0x0409, 0x03B5)}};

    VersionInfo bare;
    bare.fixed.reset();

    auto write = [&](const std::string& name, const Bytes& bytes) {
        WriteFile(folder + "/" + name, bytes);
    };
    for (const bool plus : {false, true}) {
        const std::string suffix = plus ? "-pe32plus" : "-pe32";
        PeSpec spec;
        spec.pe32plus = plus;
        spec.versions = {{0x0412, VersionResource(full)}};
        write("full" + suffix, BuildPe(spec).bytes);
        spec.versions = {{0x0409, VersionResource(english)},
                         {0x0412, VersionResource(full)},
                         {0x0000, VersionResource(bare)}};
        write("languages" + suffix, BuildPe(spec).bytes);
        spec.versions.clear();
        write("none" + suffix, BuildPe(spec).bytes);
    }
    // Shapes that version.dll answers and the reader must too: resources
    // under other names than 1, roots that claim more than the data entry
    // or the file holds, a short fixed part, duplicate keys, strings stored
    // as binary, and a tree with a block appended after the others.
    {
        PeSpec spec;
        spec.versions = {{0x0409, VersionResource(english)}};
        spec.otherVersions = {{0, {{0x0409, VersionResource(full)}}, "VERSIONINFO"},
                              {102, {{0x0409, VersionResource(full)}}, {}}};
        write("names-string-1-and-102", BuildPe(spec).bytes);
        spec.versions.clear();
        write("name-102-only", BuildPe(spec).bytes);

        Bytes longRoot = VersionResource(full);
        Put16(longRoot, 0, static_cast<std::uint16_t>(longRoot.size() + 2));
        spec = PeSpec{};
        spec.versions = {{0x0409, longRoot}};
        write("root-past-data-entry", BuildPe(spec).bytes);

        write("root-past-end-of-file", RootPastEndOfFile(VersionResource(full)));

        VersionBlock shortFixed = VersionTree(english);
        shortFixed.value.resize(48);
        write("tree-short-fixed", Encode(shortFixed));

        VersionInfo duplicate = english;
        duplicate.stringTables[0].strings.emplace_back("companyname", "second");
        VersionBlock odd = VersionTree(duplicate);
        for (VersionBlock& string : odd.children[0].children[0].children)
            string.type = 0;
        VersionBlock extra = MakeBlock("WineTest", 0);
        extra.children.push_back(TextValue("Text", "B-)"));
        odd.children.push_back(extra);
        write("tree-duplicate-binary-appended", Encode(odd));
    }
    write("tree-full", VersionResource(full));
    write("tree-english", VersionResource(english));
    write("tree-bare", VersionResource(bare));
    return 0;
}
