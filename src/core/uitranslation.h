#pragma once

#include "uilanguage.h"

#include <QLocale>

class QCoreApplication;

// The interface's texts in the language the environment asks for (uiLanguageFromEnvironment).
// The texts are written in French in the code; English comes from the translation compiled in
// (translations/vantrove_en.ts).
namespace UiTranslation {

// Whether Qt's own texts (the standard dialogs and controls of the window) follow the chosen
// language too; Qt writes them in English, so only French needs Qt's translations.
enum class QtTexts { asWritten, inChosenLanguage };

// Loads the translations for the chosen language into the application; call once, after the
// application object exists and before any text is made.
UiLanguage install(QCoreApplication &app, QtTexts qtTexts = QtTexts::asWritten);

// The language chosen by install() (French before it was called).
[[nodiscard]] UiLanguage language();

// Dates, numbers and sizes written the way the chosen language writes them: "3 mai 2024 09:41",
// "3 May 2024 09:41".
[[nodiscard]] QLocale locale();

} // namespace UiTranslation
