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
    // The folder name is joined to each file name with a slash, so it may be relative, in which
    // case it counts from the working directory.
    const std::string folder = argv[1];
    using namespace testsupport;

    // Three shapes feed both the whole images and the raw trees: full text with two translations,
    // a small table under code page 03B5, and a root without its fixed part.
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
        // One spec serves three images per format. Its version list is replaced before each build,
        // and without the clear the last image would still carry the three languages.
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
    // These are bare version trees with no PE image around them, so the 32- or 64-bit format plays
    // no part and they are written once. A run writes nine files: three images in two formats, and
    // three trees.
    write("tree-full", VersionResource(full));
    write("tree-english", VersionResource(english));
    write("tree-bare", VersionResource(bare));
    return 0;
}
