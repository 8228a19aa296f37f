#pragma once
// Everything a file's version resource holds, read through the same three
// version-library calls as the report: the fixed part and each translation with
// every string of its table, for the console program's JSON and CSV.

#include "platform/version/byte_source.h"
#include "platform/version/version.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct VersionTranslation {
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
    // Named in \VarFileInfo\Translation; a string table that the list leaves
    // out is still given, after the listed ones.
    bool listed = false;
    // The table's strings in its own order, each key once (the first of
    // two, as a query finds it), binary ones read as the wide query reads
    // them; a listed translation without a table has none.
    std::vector<std::pair<std::string, std::string>> strings;
};

struct VersionDetails {
    // Nothing when the root has no value; a value shorter than the structure
    // gives the fields it holds and zeros for the rest.
    std::optional<VS_FIXEDFILEINFO> fixed;
    std::vector<VersionTranslation> translations;
};

// Nothing when the file has no version resource or cannot be read.
std::optional<VersionDetails> ReadVersionDetails(const std::string& fileName);
#ifndef _WIN32
// The same of an image read from elsewhere (what a process has loaded), by
// our own reader as the version-library calls read a file.
std::optional<VersionDetails> ReadVersionDetails(verinfo::ByteSource& source);
#endif

// "major.minor.build.revision" of a version's two halves.
std::string FormatVersion(DWORD ms, DWORD ls);

} // namespace platform
