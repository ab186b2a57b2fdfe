#include "uilanguage.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

bool isSet(const char *value) {
    return value && *value;
}

// The language part of a locale name or of a LANGUAGE entry: "en" of "en_GB.UTF-8@euro".
std::string_view languageCode(std::string_view name) {
    const auto end = name.find_first_of("_.@");
    return end == std::string_view::npos ? name : name.substr(0, end);
}

bool isPortableLocale(std::string_view name) {
    const std::string_view code = languageCode(name);
    return code == "C" || code == "POSIX";
}

std::optional<UiLanguage> translatedLanguage(std::string_view name) {
    const std::string_view code = languageCode(name);
    if (code == "en")
        return UiLanguage::english;
    if (code == "fr")
        return UiLanguage::french;
    return std::nullopt;
}

} // namespace

UiLanguage uiLanguageOf(const LocaleVariables &variables) {
    const char *locale = isSet(variables.lcAll)        ? variables.lcAll
                         : isSet(variables.lcMessages) ? variables.lcMessages
                         : isSet(variables.lang)       ? variables.lang
                                                       : nullptr;
    if (!locale || isPortableLocale(locale))
        return UiLanguage::french;
    if (isSet(variables.language)) {
        std::string_view preferences(variables.language);
        while (!preferences.empty()) {
            const auto colon = preferences.find(':');
            const std::string_view entry = preferences.substr(0, colon);
            if (const auto language = translatedLanguage(entry))
                return *language;
            if (colon == std::string_view::npos)
                break;
            preferences.remove_prefix(colon + 1);
        }
    }
    return translatedLanguage(locale).value_or(UiLanguage::french);
}

UiLanguage uiLanguageFromEnvironment() {
    return uiLanguageOf({std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                         std::getenv("LANG")});
}
