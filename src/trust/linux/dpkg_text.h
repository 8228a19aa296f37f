#pragma once
// The text files of Debian's package database, read as dpkg writes them.
// Each reader takes whatever text it is given (the database may be damaged or
// hostile) and keeps only the lines it can make sense of.

#include <string>
#include <string_view>
#include <vector>

namespace trust::dpkg {

// info/<package>.list: the absolute paths the package installed, one a line
// (its folders too); the root's own line "/." is left out.
std::vector<std::string_view> ParseList(std::string_view text);

// info/<package>.md5sums: "<32 hex digits>  <path without the leading />".
struct Md5Entry {
    std::string path;   // with its leading /
    std::string digest; // lower-case hex
};
std::vector<Md5Entry> ParseMd5sums(std::string_view text);

// diversions: three lines each, the diverted path, where it was diverted to,
// and the package that diverted it (":" for the administrator).
struct Diversion {
    std::string from;
    std::string to;
    std::string package;
};
std::vector<Diversion> ParseDiversions(std::string_view text);

// status: the version of each package, by "name" and by "name:arch".
struct PackageVersion {
    std::string name;
    std::string architecture;
    std::string version;
    bool installed = false; // its Status ends in "installed"
};
std::vector<PackageVersion> ParseStatus(std::string_view text);

} // namespace trust::dpkg
