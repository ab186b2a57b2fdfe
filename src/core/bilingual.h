#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "uilanguage.h"

// A text of the code without Qt (the command-line front, the manifest's plain reading, the usage
// table) in both languages of the interface: the French it is written in and its English, chosen
// by uiLanguageFromEnvironment() as the Qt programs choose their translation. Write each one as
// `Bilingual{"français", "English"}`: the typography check reads the second text by English rules.
struct Bilingual {
    const char *french = nullptr;
    const char *english = nullptr;

    // Whether the text exists (an option's placeholder is empty for a flag).
    [[nodiscard]] constexpr explicit operator bool() const { return french != nullptr; }
    [[nodiscard]] const char *in(UiLanguage language) const {
        return language == UiLanguage::english ? english : french;
    }
    // The text in the language of the environment.
    [[nodiscard]] const char *chosen() const;
    // The chosen text with %1, %2… replaced by the pieces, in order, as QString::arg does.
    [[nodiscard]] std::string filled(std::initializer_list<std::string_view> pieces) const;
};
