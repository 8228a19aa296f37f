#pragma once
// The user's language as a Windows language identifier (LANGID), which picks
// one of the languages a version resource is stored in.

#include <cstdint>
#include <string_view>

namespace platform::verinfo {

inline constexpr std::uint16_t kLangNeutral = 0x0000;
inline constexpr std::uint16_t kLangEnglishUS = 0x0409;

constexpr std::uint16_t primaryLanguage(std::uint16_t langId) {
    return static_cast<std::uint16_t>(langId & 0x3FF);
}

// A POSIX locale name (language[_territory][.codeset][@modifier]) to a LANGID,
// through the language tags Windows gives its identifiers: lt_LT is lt-LT
// (0427), sr_RS@latin is sr-Latn-RS (241A), ca_ES@valencia ca-ES-valencia.
// A territory without an identifier of its own takes the language's own
// country or its default sublanguage (de_BE gives de-DE). The C and POSIX
// locales, and languages Windows has no identifier for, count as English
// (United States), the language Windows itself falls back to.
std::uint16_t languageFromLocaleName(std::string_view name);

// The language setlocale(LC_MESSAGES, "") would pick: LC_ALL, then
// LC_MESSAGES, then LANG, the first one set and not empty. Read anew on each
// call, since the process may change its environment.
std::uint16_t userLanguage();

} // namespace platform::verinfo
