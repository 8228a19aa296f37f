#include "platform/version/language.h"

#include <array>
#include <cstdlib>
#include <optional>

namespace platform::verinfo {
namespace {

struct LocaleLanguage {
    std::string_view tag; // "ll" for the language's usual country, or "ll_TT"
    std::uint16_t langId;
};

// Windows language identifiers of the common locales. A bare language tag
// stands for the country its locale names most often.
constexpr std::array kLanguages{
    LocaleLanguage{"ar", 0x0401},    LocaleLanguage{"bg", 0x0402},
    LocaleLanguage{"ca", 0x0403},    LocaleLanguage{"cs", 0x0405},
    LocaleLanguage{"da", 0x0406},    LocaleLanguage{"de", 0x0407},
    LocaleLanguage{"de_AT", 0x0C07}, LocaleLanguage{"de_CH", 0x0807},
    LocaleLanguage{"el", 0x0408},    LocaleLanguage{"en", 0x0409},
    LocaleLanguage{"en_AU", 0x0C09}, LocaleLanguage{"en_CA", 0x1009},
    LocaleLanguage{"en_GB", 0x0809}, LocaleLanguage{"en_IE", 0x1809},
    LocaleLanguage{"en_NZ", 0x1409}, LocaleLanguage{"es", 0x0C0A},
    LocaleLanguage{"es_MX", 0x080A}, LocaleLanguage{"fi", 0x040B},
    LocaleLanguage{"fr", 0x040C},    LocaleLanguage{"fr_BE", 0x080C},
    LocaleLanguage{"fr_CA", 0x0C0C}, LocaleLanguage{"fr_CH", 0x100C},
    LocaleLanguage{"he", 0x040D},    LocaleLanguage{"hu", 0x040E},
    LocaleLanguage{"id", 0x0421},    LocaleLanguage{"it", 0x0410},
    LocaleLanguage{"ja", 0x0411},    LocaleLanguage{"ko", 0x0412},
    LocaleLanguage{"nb", 0x0414},    LocaleLanguage{"nl", 0x0413},
    LocaleLanguage{"nl_BE", 0x0813}, LocaleLanguage{"no", 0x0414},
    LocaleLanguage{"pl", 0x0415},    LocaleLanguage{"pt", 0x0816},
    LocaleLanguage{"pt_BR", 0x0416}, LocaleLanguage{"ro", 0x0418},
    LocaleLanguage{"ru", 0x0419},    LocaleLanguage{"sk", 0x041B},
    LocaleLanguage{"sv", 0x041D},    LocaleLanguage{"th", 0x041E},
    LocaleLanguage{"tr", 0x041F},    LocaleLanguage{"uk", 0x0422},
    LocaleLanguage{"vi", 0x042A},    LocaleLanguage{"zh", 0x0804},
    LocaleLanguage{"zh_CN", 0x0804}, LocaleLanguage{"zh_HK", 0x0C04},
    LocaleLanguage{"zh_SG", 0x1004}, LocaleLanguage{"zh_TW", 0x0404},
};

std::optional<std::uint16_t> lookup(std::string_view tag) {
    for (const auto& entry : kLanguages)
        if (entry.tag == tag)
            return entry.langId;
    return std::nullopt;
}

} // namespace

std::uint16_t languageFromLocaleName(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    if (auto id = lookup(name))
        return *id;
    if (auto id = lookup(name.substr(0, name.find('_'))))
        return *id;
    return kLangEnglishUS; // "C", "POSIX" and anything unknown
}

std::uint16_t userLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return languageFromLocaleName(value);
    }
    return kLangEnglishUS;
}

} // namespace platform::verinfo
