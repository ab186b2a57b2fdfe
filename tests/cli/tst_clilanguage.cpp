// The language the Qt programs of the command line speak, chosen from the locale variables of
// the terminal they run in: the same refusal of an unknown option, through the front
// vantrove-cli, in English where an English-speaking user asked for it and as written (French)
// everywhere else, scripts under LANG=C included.

#include "clirunner.h"

#include <QTest>

class TestCliLanguage : public QObject {
    Q_OBJECT

private slots:
    void unknownOption_data();
    void unknownOption();
};

void TestCliLanguage::unknownOption_data() {
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("firstLine");
    const QString french = QStringLiteral("Option inconnue\u00a0: --bogus");
    const QString english = QStringLiteral("Unknown option: --bogus");
    struct Case {
        const char *name;
        QStringList variables;
        bool english;
    };
    const QList<Case> cases = {
        {"no locale", {}, false},
        {"LANG=C", {"LANG=C"}, false},
        {"LANG=C.UTF-8", {"LANG=C.UTF-8"}, false},
        {"LANG=fr_FR.UTF-8", {"LANG=fr_FR.UTF-8"}, false},
        {"LANG=en_US.UTF-8", {"LANG=en_US.UTF-8"}, true},
        {"LC_ALL=en_GB.UTF-8 over LANG=fr", {"LC_ALL=en_GB.UTF-8", "LANG=fr_FR.UTF-8"}, true},
        {"LANGUAGE=de:en", {"LANGUAGE=de:en", "LANG=de_DE.UTF-8"}, true},
        {"LANGUAGE=en under LANG=C", {"LANGUAGE=en", "LANG=C"}, false},
    };
    // One program of each kind: send is vantrove-cli-network's, history vantrove-cli-local's.
    for (const QString command : {QStringLiteral("send"), QStringLiteral("history")})
        for (const Case &c : cases)
            QTest::addRow("%s, %s", qPrintable(command), c.name)
                << c.variables << command << (c.english ? english : french);
}

void TestCliLanguage::unknownOption() {
    QFETCH(QStringList, variables);
    QFETCH(QString, command);
    QFETCH(QString, firstLine);
    CliRunner runner;
    QVERIFY(runner.isValid());
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        runner.removeVariable(QString::fromLatin1(name));
    for (const QString &variable : variables)
        runner.setVariable(variable.section(QLatin1Char('='), 0, 0),
                           variable.section(QLatin1Char('='), 1));
    const CliRunner::Result run = runner.cli({command, QStringLiteral("--bogus")});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.errText().section(QLatin1Char('\n'), 0, 0), firstLine);
}

QTEST_GUILESS_MAIN(TestCliLanguage)
#include "tst_clilanguage.moc"
