#include "uitranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

UiLanguage chosen = UiLanguage::french;

bool installTranslator(QCoreApplication &app, const QString &name, const QString &folder,
                       const QLocale &locale) {
    auto *translator = new QTranslator(&app);
    if (translator->load(locale, name, QStringLiteral("_"), folder)) {
        QCoreApplication::installTranslator(translator);
        return true;
    }
    delete translator;
    return false;
}

} // namespace

namespace UiTranslation {

UiLanguage install(QCoreApplication &app, QtTexts qtTexts) {
    chosen = uiLanguageFromEnvironment();
    const QLocale chosenLocale = locale();
    if (chosen == UiLanguage::english) {
        // Compiled in by the core library's resources; without it the texts stay French.
        if (!installTranslator(app, QStringLiteral("vantrove"), QStringLiteral(":/i18n"), chosenLocale))
            chosen = UiLanguage::french;
        return chosen;
    }
    if (qtTexts == QtTexts::inChosenLanguage) {
        const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        installTranslator(app, QStringLiteral("qtbase"), qtFolder, chosenLocale);
        installTranslator(app, QStringLiteral("qtdeclarative"), qtFolder, chosenLocale);
    }
    return chosen;
}

UiLanguage language() {
    return chosen;
}

QLocale locale() {
    return chosen == UiLanguage::english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                         : QLocale(QLocale::French, QLocale::France);
}

} // namespace UiTranslation
