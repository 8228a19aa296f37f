#include "platform/version/language.h"

#include "platform/version/language_table.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>

namespace platform::verinfo {
namespace {

// A language tag cut into its subtags.
struct Subtags {
    std::string_view language;
    std::string_view script;
    std::string_view region;
    std::string_view variant;
    bool sortOrder = false; // names an alternate sort, which no POSIX name does
};

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
constexpr char upper(char c) {
    return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr std::string_view nextSubtag(std::string_view& rest) {
    const std::size_t dash = rest.find('-');
    const std::string_view subtag = rest.substr(0, dash);
    rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
    return subtag;
}

constexpr Subtags splitTag(std::string_view tag) {
    Subtags s;
    if (const std::size_t sort = tag.find('_'); sort != std::string_view::npos) {
        s.sortOrder = true;
        tag = tag.substr(0, sort);
    }
    s.language = nextSubtag(tag);
    std::string_view subtag = nextSubtag(tag);
    // An extended language subtag is the language itself: zh-yue is yue.
    if (subtag.size() == 3 && isLower(subtag[0])) {
        s.language = subtag;
        subtag = nextSubtag(tag);
    }
    if (subtag.size() == 4) {
        s.script = subtag;
        subtag = nextSubtag(tag);
    }
    if (subtag.size() == 2 || (subtag.size() == 3 && isDigit(subtag[0]))) {
        s.region = subtag;
        subtag = nextSubtag(tag);
    }
    s.variant = subtag;
    return s;
}

struct Language {
    std::uint16_t langId;
    Subtags subtags;
};

constexpr auto kLanguages = [] {
    std::array<Language, std::size(kLanguageTags)> languages{};
    for (std::size_t i = 0; i < languages.size(); ++i)
        languages[i] = {kLanguageTags[i].langId, splitTag(kLanguageTags[i].tag)};
    return languages;
}();

static_assert(splitTag("sr-Latn-RS").script == "Latn" && splitTag("sr-Latn-RS").region == "RS");
static_assert(splitTag("ca-ES-valencia").variant == "valencia");
static_assert(splitTag("zh-yue-HK").language == "yue" && splitTag("yi-001").region == "001");
static_assert(splitTag("es-ES_tradnl").sortOrder && splitTag("es-ES_tradnl").region == "ES");

// Where a language is written in more than one script and the locale name
// names none, the script glibc's locale of that language is written in.
struct ImpliedScript {
    std::string_view language;
    std::string_view script;
};
constexpr ImpliedScript kImpliedScripts[] = {
    {"az", "Latn"}, {"bs", "Latn"}, {"iu", "Cans"}, {"ks", "Arab"},
    {"sd", "Arab"}, {"sr", "Cyrl"}, {"uz", "Latn"},
};

// The pieces of a POSIX locale name that a language tag has too.
Subtags splitLocaleName(std::string_view name) {
    Subtags s;
    std::string_view modifier;
    if (const std::size_t at = name.find('@'); at != std::string_view::npos) {
        modifier = name.substr(at + 1);
        name = name.substr(0, at);
    }
    name = name.substr(0, name.find('.'));
    const std::size_t underscore = name.find('_');
    s.language = name.substr(0, underscore);
    if (underscore != std::string_view::npos)
        s.region = name.substr(underscore + 1);
    // glibc's "no" is Norwegian Bokmål; the reference has only a neutral "no".
    if (s.language == "no")
        s.language = "nb";

    if (modifier == "latin")
        s.script = "Latn";
    else if (modifier == "cyrillic")
        s.script = "Cyrl";
    else if (modifier == "devanagari")
        s.script = "Deva";
    else
        s.variant = modifier; // valencia; euro and the like match no tag
    if (s.script.empty())
        for (const auto& implied : kImpliedScripts)
            if (implied.language == s.language)
                s.script = implied.script;
    return s;
}

bool regionNamedLikeLanguage(const Subtags& tag) {
    const std::string_view language = tag.language, region = tag.region;
    if (language.size() != region.size())
        return false;
    for (std::size_t i = 0; i < language.size(); ++i)
        if (upper(language[i]) != region[i])
            return false;
    return true;
}

} // namespace

std::uint16_t languageFromLocaleName(std::string_view name) {
    const Subtags wanted = splitLocaleName(name);
    // Higher is better, compared in order: the territory itself, the variant,
    // the script, then for a territory the table lacks the language's own
    // country (de -> de-DE), any country before none, and the lowest
    // sublanguage, which Windows makes the language's default.
    using Rank = std::tuple<bool, bool, int, bool, bool, int>;
    std::optional<Rank> best;
    std::uint16_t bestId = kLangEnglishUS; // "C", "POSIX" and anything unknown
    for (const Language& entry : kLanguages) {
        const Subtags& tag = entry.subtags;
        if (tag.sortOrder || tag.language != wanted.language)
            continue;
        if (!tag.variant.empty() && tag.variant != wanted.variant)
            continue;
        const bool sameRegion = !wanted.region.empty() && tag.region == wanted.region;
        int script = 0;
        if (tag.script == wanted.script)
            script = 2;
        else if (tag.script.empty())
            script = 1;
        else if (!wanted.script.empty())
            continue; // written otherwise
        const Rank rank{
            sameRegion,          !tag.variant.empty(), script, regionNamedLikeLanguage(tag),
            !tag.region.empty(), -(entry.langId >> 10)};
        if (!best || rank > *best) {
            best = rank;
            bestId = entry.langId;
        }
    }
    return bestId;
}

std::uint16_t userLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            // Every version query asks, and the locale seldom changes: the
            // walk through the whole table is done again only when it does.
            thread_local std::string lastName;
            thread_local std::uint16_t lastLanguage = kLangEnglishUS;
            if (lastName.empty() || lastName != value) {
                lastLanguage = languageFromLocaleName(value);
                lastName = value;
            }
            return lastLanguage;
        }
    }
    return kLangEnglishUS;
}

} // namespace platform::verinfo
