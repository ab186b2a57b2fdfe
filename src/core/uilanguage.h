#pragma once

// The language of the interface, chosen from the environment as gettext chooses a message
// catalogue, so that Vantrove speaks the language every other program of the desktop speaks.
// French is the language the texts are written in: it is what a French locale, the C or POSIX
// locale, no locale at all and every language without a translation get.
// Plain C++: the Qt-free command-line front chooses with it too.
enum class UiLanguage { french, english };

// The four variables gettext reads, each null when unset.
struct LocaleVariables {
    const char *language = nullptr;   // LANGUAGE: a list of languages by preference, "en:fr"
    const char *lcAll = nullptr;      // LC_ALL
    const char *lcMessages = nullptr; // LC_MESSAGES
    const char *lang = nullptr;       // LANG
};

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty names the locale of
// messages. With the C or POSIX locale (or none), LANGUAGE is ignored, as gettext ignores it, and
// the texts stay French; otherwise the first language of LANGUAGE that has a translation wins,
// and without one the locale's language does.
[[nodiscard]] UiLanguage uiLanguageOf(const LocaleVariables &variables);
[[nodiscard]] UiLanguage uiLanguageFromEnvironment();
