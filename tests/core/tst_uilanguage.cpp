// The language of the interface as gettext would choose a catalogue from the same variables:
// English only where an English-speaking user asked for it, French (the texts as written) for
// French, for the C and POSIX locales, for no locale, and for languages without a translation.

#include "uilanguage.h"

#include <QTest>

Q_DECLARE_METATYPE(UiLanguage)

namespace {

// A variable the row leaves out is unset; "" is set and empty.
const char *orUnset(const QByteArray &value) {
    return value.isNull() ? nullptr : value.constData();
}

} // namespace

class TestUiLanguage : public QObject {
    Q_OBJECT

private slots:
    void chosen_data();
    void chosen();
};

void TestUiLanguage::chosen_data() {
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<UiLanguage>("expected");
    const QByteArray unset;
    const auto en = UiLanguage::english;
    const auto fr = UiLanguage::french;
    QTest::newRow("nothing set") << unset << unset << unset << unset << fr;
    QTest::newRow("all empty") << QByteArray("") << QByteArray("") << QByteArray("") << QByteArray("") << fr;
    QTest::newRow("LANG=C") << unset << unset << unset << QByteArray("C") << fr;
    QTest::newRow("LANG=C.UTF-8") << unset << unset << unset << QByteArray("C.UTF-8") << fr;
    QTest::newRow("LANG=POSIX") << unset << unset << unset << QByteArray("POSIX") << fr;
    QTest::newRow("LANG=en_US.UTF-8") << unset << unset << unset << QByteArray("en_US.UTF-8") << en;
    QTest::newRow("LANG=en_GB.UTF-8@euro") << unset << unset << unset << QByteArray("en_GB.UTF-8@euro") << en;
    QTest::newRow("LANG=en") << unset << unset << unset << QByteArray("en") << en;
    QTest::newRow("LANG=fr_FR.UTF-8") << unset << unset << unset << QByteArray("fr_FR.UTF-8") << fr;
    QTest::newRow("LANG=fr_CA") << unset << unset << unset << QByteArray("fr_CA") << fr;
    // No German translation: the texts as written, as gettext falls back to the source texts.
    QTest::newRow("LANG=de_DE.UTF-8") << unset << unset << unset << QByteArray("de_DE.UTF-8") << fr;
    // The language code is compared whole, not as a prefix.
    QTest::newRow("LANG=enx_XX") << unset << unset << unset << QByteArray("enx_XX") << fr;
    QTest::newRow("LC_MESSAGES before LANG")
        << unset << unset << QByteArray("en_US.UTF-8") << QByteArray("fr_FR.UTF-8") << en;
    QTest::newRow("LC_ALL before LC_MESSAGES")
        << unset << QByteArray("fr_FR.UTF-8") << QByteArray("en_US.UTF-8") << QByteArray("en_US.UTF-8") << fr;
    QTest::newRow("empty LC_ALL is skipped")
        << unset << QByteArray("") << unset << QByteArray("en_US.UTF-8") << en;
    QTest::newRow("LC_ALL=C wins over LANG")
        << unset << QByteArray("C") << unset << QByteArray("en_US.UTF-8") << fr;
    QTest::newRow("LANGUAGE before the locale")
        << QByteArray("en") << unset << unset << QByteArray("fr_FR.UTF-8") << en;
    QTest::newRow("LANGUAGE=fr before an English locale")
        << QByteArray("fr") << unset << unset << QByteArray("en_US.UTF-8") << fr;
    QTest::newRow("LANGUAGE's first translated language")
        << QByteArray("de:pt_BR:en_GB:fr") << unset << unset << QByteArray("de_DE.UTF-8") << en;
    QTest::newRow("LANGUAGE without a translated language: the locale")
        << QByteArray("de:it") << unset << unset << QByteArray("en_US.UTF-8") << en;
    QTest::newRow("LANGUAGE with empty entries")
        << QByteArray("::en") << unset << unset << QByteArray("de_DE.UTF-8") << en;
    // gettext ignores LANGUAGE under the C locale, and so do scripts that set LANG=C for stable
    // output.
    QTest::newRow("LANGUAGE ignored under LANG=C")
        << QByteArray("en") << unset << unset << QByteArray("C") << fr;
    QTest::newRow("LANGUAGE ignored without a locale")
        << QByteArray("en") << unset << unset << unset << fr;
    QTest::newRow("LANGUAGE ignored under LC_ALL=POSIX")
        << QByteArray("en") << QByteArray("POSIX") << unset << QByteArray("en_US.UTF-8") << fr;
}

void TestUiLanguage::chosen() {
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(UiLanguage, expected);
    const LocaleVariables variables{orUnset(language), orUnset(lcAll), orUnset(lcMessages), orUnset(lang)};
    QCOMPARE(uiLanguageOf(variables), expected);
}

QTEST_APPLESS_MAIN(TestUiLanguage)
#include "tst_uilanguage.moc"
