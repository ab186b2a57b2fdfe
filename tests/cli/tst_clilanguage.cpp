// The language the Qt programs of the command line speak, chosen from the locale variables of
// the terminal they run in: the same refusal of an unknown option, through the front
// vantrove-cli, in English where an English-speaking user asked for it and as written (French)
// everywhere else, scripts under LANG=C included.

#include "aabbuilder.h"
#include "clirunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The runner with only these of the locale variables set.
void setLocale(CliRunner &runner, const QStringList &variables) {
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        runner.removeVariable(QString::fromLatin1(name));
    for (const QString &variable : variables)
        runner.setVariable(variable.section(QLatin1Char('='), 0, 0),
                           variable.section(QLatin1Char('='), 1));
}

} // namespace

class TestCliLanguage : public QObject {
    Q_OBJECT

private slots:
    void unknownOption_data();
    void unknownOption();
    // The Qt-free front's own texts (its usage, a bundle's reading failures) and a Qt
    // program's help, all from the one table of two languages.
    void ownTexts_data();
    void ownTexts();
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
    setLocale(runner, variables);
    const CliRunner::Result run = runner.cli({command, QStringLiteral("--bogus")});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.errText().section(QLatin1Char('\n'), 0, 0), firstLine);
}

void TestCliLanguage::ownTexts_data() {
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // In the output that speaks (standard output for a help or a file's line, error otherwise).
    QTest::addColumn<QString>("expected");
    struct Case {
        const char *name;
        QStringList arguments;
        int exitCode;
        QString french;
        QString english;
    };
    const QList<Case> cases = {
        {"front's usage", {"--help"}, 0,
         QStringLiteral("Usage\u00a0: vantrove-cli inspect [--details] FICHIER...\n"),
         QStringLiteral("Usage: vantrove-cli inspect [--details] FILE...\n")},
        {"front's usage ends", {"--help"}, 0, QStringLiteral("vantrove-cli COMMANDE --help\n"),
         QStringLiteral("vantrove-cli COMMAND --help\n")},
        {"front's unknown command", {"bogus"}, 2,
         QStringLiteral("Commande inconnue\u00a0: «\u00a0bogus\u00a0».\n"),
         QStringLiteral("Unknown command: \u201cbogus\u201d.\n")},
        {"front's inspect without a file", {"inspect"}, 2,
         QStringLiteral("Le fichier à lire manque.\nUsage\u00a0: vantrove-cli inspect"),
         QStringLiteral("The file to read is missing.\nUsage: vantrove-cli inspect")},
        {"front's inspect of a missing file", {"inspect", "absent.aab"}, 1,
         QStringLiteral("\"error\":\"Décompression impossible (fichier introuvable)\"}"),
         QStringLiteral("\"error\":\"Could not unzip (file not found)\"}")},
        {"front's inspect of a folder", {"inspect", "folder"}, 1,
         QStringLiteral("\"error\":\"Pas un fichier ordinaire (dossier)\u00a0: choisis le "
                        "fichier .aab lui-même\"}"),
         QStringLiteral("\"error\":\"Not a regular file (folder): choose the .aab file "
                        "itself\"}")},
        {"front's inspect of a cut bundle", {"inspect", "cut.aab"}, 1,
         QStringLiteral("\"error\":\"Décompression impossible (ce fichier n'est pas une archive "
                        "zip complète, copie-le ou télécharge-le à nouveau\u202f; unzip\u00a0: "),
         QStringLiteral("\"error\":\"Could not unzip (this file is not a whole zip archive, copy "
                        "or download it again; unzip: ")},
        {"Qt program's help", {"rollout", "--help"}, 0,
         QStringLiteral("\nOptions\u00a0:\n  --track CANAL                le canal du déploiement "
                        "progressif\n"),
         QStringLiteral("\nOptions:\n  --track TRACK                the staged rollout's "
                        "track\n")},
        {"Qt program's exit statuses", {"history", "--help"}, 0,
         QStringLiteral("Statut de sortie\u00a0: 0 lu, 1 échec, 2 erreur d'usage.\n"),
         QStringLiteral("Exit status: 0 read, 1 failure, 2 usage error.\n")},
        {"Qt program's own refusal", {"send", "a.aab", "b.aab", "--track", "beta"}, 2,
         QStringLiteral("Un seul fichier par envoi.\nUsage\u00a0: vantrove-cli send FICHIER.aab"),
         QStringLiteral("One file per send.\nUsage: vantrove-cli send FILE.aab")},
        {"Qt program's refusal with a detail", {"rollout", "com.example", "--track", "beta",
                                                 "--halt", "--resume"}, 2,
         QStringLiteral("Une seule action\u00a0: --to, --halt, --resume ou --complete.\n"),
         QStringLiteral("One action only: --to, --halt, --resume or --complete.\n")},
        {"Qt program's usage error", {"exchange"}, 2,
         QStringLiteral("Usage\u00a0: vantrove-cli exchange CHEMIN CHEMIN\n"),
         QStringLiteral("Usage: vantrove-cli exchange PATH PATH\n")},
    };
    for (const Case &c : cases) {
        QTest::addRow("%s, LANG=C", c.name)
            << QStringList{"LANG=C"} << c.arguments << c.exitCode << c.french;
        QTest::addRow("%s, LANG=en_US.UTF-8", c.name)
            << QStringList{"LANG=en_US.UTF-8"} << c.arguments << c.exitCode << c.english;
    }
}

void TestCliLanguage::ownTexts() {
    QFETCH(QStringList, variables);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    CliRunner runner;
    QVERIFY(runner.isValid());
    setLocale(runner, variables);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    // A bundle cut short, as a download that stopped leaves it: its central directory is gone.
    const QString whole = AabBuilder::writeBundle(folder.filePath(QStringLiteral("whole.aab")),
                                                  QStringLiteral("com.example.cut"), 7);
    QVERIFY(!whole.isEmpty());
    QFile source(whole);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QFile cut(folder.filePath(QStringLiteral("cut.aab")));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    QVERIFY(cut.write(source.read(source.size() / 2)) > 0);
    cut.close();
    runner.setWorkingDirectory(folder.path());
    const CliRunner::Result run = runner.cli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    const QString output = exitCode == 2 ? run.errText() : run.outText();
    QVERIFY2(output.contains(expected), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestCliLanguage)
#include "tst_clilanguage.moc"
