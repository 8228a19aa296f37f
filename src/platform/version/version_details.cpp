#include "platform/version/version_details.h"

#include "platform/version/version_tree.h"
#ifndef _WIN32
#include "platform/version/language.h"
#include "platform/version/version_reader.h"
#endif

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

namespace platform {
namespace {

// A table's key is the translation as eight hex digits, language first.
bool ParseTableKey(const std::string& key, std::uint16_t& language, std::uint16_t& codePage) {
    if (key.size() != 8)
        return false;
    std::uint32_t value = 0;
    for (const char c : key) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        value = (value << 4) | digit;
    }
    language = static_cast<std::uint16_t>(value >> 16);
    codePage = static_cast<std::uint16_t>(value & 0xffffu);
    return true;
}

// Keys as VerQueryValue matches them: ASCII letters in either case.
bool SameKey(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return fold(x) == fold(y);
           });
}

std::optional<VersionDetails> DetailsOf(std::vector<std::byte>& buffer);

} // namespace

std::string FormatVersion(DWORD ms, DWORD ls) {
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xffffu) + "." +
           std::to_string(ls >> 16) + "." + std::to_string(ls & 0xffffu);
}

std::optional<VersionDetails> ReadVersionDetails(const std::string& fileName) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &handle);
    if (size == 0)
        return std::nullopt;
    std::vector<std::byte> buffer;
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (!GetFileVersionInfoA(fileName.c_str(), 0, size, buffer.data()))
        return std::nullopt;
    return DetailsOf(buffer);
}

#ifndef _WIN32
std::optional<VersionDetails> ReadVersionDetails(verinfo::ByteSource& source) {
    std::vector<std::byte> buffer = verinfo::versionInfoFromSource(source, verinfo::userLanguage());
    if (buffer.empty())
        return std::nullopt;
    return DetailsOf(buffer);
}
#endif

namespace {

std::optional<VersionDetails> DetailsOf(std::vector<std::byte>& buffer) {
    VersionDetails details;
    void* value = nullptr;
    UINT length = 0;
    // A fixed part shorter than the structure is still the file's, as
    // version.dll hands it out: the fields it holds, the rest zero.
    if (VerQueryValueA(buffer.data(), "\\", &value, &length) && value != nullptr && length > 0) {
        VS_FIXEDFILEINFO fixed{};
        std::memcpy(&fixed, value, std::min<std::size_t>(length, sizeof fixed));
        details.fixed = fixed;
    }

    // Tables are looked up as VerQueryValue finds them, by key.
    const std::vector<verinfo::Child> tables =
        verinfo::listChildren(buffer.data(), "\\StringFileInfo");
    const auto tableStrings = [&](const std::string& key) {
        std::vector<std::pair<std::string, std::string>> strings;
        // Every string a query finds: of two with one key, the first, as a
        // query answers; binary ones as the wide query reads them.
        for (const verinfo::Child& string :
             verinfo::listChildren(buffer.data(), "\\StringFileInfo\\" + key)) {
            const bool shadowed =
                std::any_of(strings.begin(), strings.end(), [&](const auto& earlier) {
                    return SameKey(earlier.first, string.key);
                });
            if (!shadowed)
                strings.emplace_back(string.key, string.value);
        }
        return strings;
    };
    const auto tableKey = [](std::uint16_t language, std::uint16_t codePage) {
        char key[9];
        std::snprintf(key, sizeof key, "%04X%04X", language, codePage);
        return std::string(key);
    };

    if (VerQueryValueA(buffer.data(), "\\VarFileInfo\\Translation", &value, &length) &&
        value != nullptr) {
        const auto* bytes = static_cast<const unsigned char*>(value);
        for (UINT at = 0; at + 4 <= length; at += 4) {
            VersionTranslation t;
            t.language = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
            t.codePage = static_cast<std::uint16_t>(bytes[at + 2] | (bytes[at + 3] << 8));
            t.listed = true;
            t.strings = tableStrings(tableKey(t.language, t.codePage));
            details.translations.push_back(std::move(t));
        }
    }
    for (const verinfo::Child& table : tables) {
        VersionTranslation t;
        if (!ParseTableKey(table.key, t.language, t.codePage))
            continue;
        const bool known = std::any_of(
            details.translations.begin(), details.translations.end(), [&](const auto& listed) {
                return listed.language == t.language && listed.codePage == t.codePage;
            });
        if (known)
            continue;
        t.strings = tableStrings(table.key);
        details.translations.push_back(std::move(t));
    }
    return details;
}

} // namespace

} // namespace platform
