// Every command's help and usage errors, on the real programs: through the front vantrove-cli
// (which answers some itself and hands the others over) and on the Qt programs it hands over
// to. The options each command must take are listed here from the README, not from the table
// the programs print from.

#include "clirunner.h"

#include <QDir>
#include <QDirIterator>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

using Run = CliRunner::Result;

struct Command {
    QString name;
    QStringList options;
};

const QList<Command> commands = {
    {"inspect", {"--details"}},
    {"send",
     {"--track", "--notes", "--notes-file", "--notes-dir", "--name", "--rollout", "--priority",
      "--validate-only", "--service-account"}},
    {"tracks", {"--service-account"}},
    {"promote", {"--to", "--rollout", "--notes", "--name", "--priority", "--service-account"}},
    {"rollout", {"--track", "--to", "--halt", "--resume", "--complete", "--service-account"}},
    {"doctor", {"--json", "--service-account"}},
    {"share", {"--service-account", "--json"}},
    {"history", {}},
    {"check-update", {}},
    {"desktop", {}},
    {"exchange", {}},
};

// The files a run left in the runner's home, none expected.
QStringList filesIn(const QString &folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

} // namespace

class TestCliUsage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void help_data();
    void help();
    void wholeUsage_data();
    void wholeUsage();
    void usageErrors_data();
    void usageErrors();
    void doubleDashEndsOptions();

private:
    std::unique_ptr<CliRunner> m_runner;
};

void TestCliUsage::init() {
    m_runner = std::make_unique<CliRunner>();
    QVERIFY(m_runner->isValid());
}

void TestCliUsage::help_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command");
    for (const Command &command : commands) {
        QTest::addRow("%s --help", qPrintable(command.name))
            << "vantrove-cli" << QStringList{command.name, "--help"} << command.name;
        QTest::addRow("%s -h", qPrintable(command.name))
            << "vantrove-cli" << QStringList{command.name, "-h"} << command.name;
    }
    // Help wins over the rest of the line: nothing is read or sent.
    QTest::newRow("send with a whole line")
        << "vantrove-cli" << QStringList{"send", "app.aab", "--track", "beta", "--help"} << "send";
    QTest::newRow("promote, help first")
        << "vantrove-cli" << QStringList{"promote", "--help", "com.example.app", "42"}
        << "promote";
    QTest::newRow("exchange with paths")
        << "vantrove-cli" << QStringList{"exchange", "/a", "/b", "--help"} << "exchange";
    // The front hands `inspect --details` over; the Qt program answers from the same table.
    QTest::newRow("inspect --details --help")
        << "vantrove-cli" << QStringList{"inspect", "--details", "--help"} << "inspect";
    QTest::newRow("inspect --help before files")
        << "vantrove-cli" << QStringList{"inspect", "--help", "app.aab"} << "inspect";
    QTest::newRow("local program itself")
        << "vantrove-cli-local" << QStringList{"history", "--help"} << "history";
    QTest::newRow("network program itself")
        << "vantrove-cli-network" << QStringList{"check-update", "--help"} << "check-update";
}

// A command's help: on standard output, status 0, its own usage first, each of its options
// explained, nothing done.
void TestCliUsage::help() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    const Run result = m_runner->run(CliRunner::buildProgram(program), arguments);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.errText(), QString());
    const QString text = result.outText();
    const QString first = text.section('\n', 0, 0) + ' ';
    QVERIFY2(first.startsWith("Usage : vantrove-cli " + command + ' '), qPrintable(text));
    const QStringList lines = text.split('\n');
    const auto it = std::find_if(commands.begin(), commands.end(),
                                 [&command](const Command &c) { return c.name == command; });
    QVERIFY(it != commands.end());
    for (const QString &option : it->options + QStringList{"--help"}) {
        // Explained on a line of its own: the option, then its text.
        const bool explained = std::any_of(lines.begin(), lines.end(), [&option](const QString &l) {
            const QString line = l.trimmed();
            return line.startsWith(option + ' ') && line.size() > option.size() + 12;
        });
        QVERIFY2(explained, qPrintable(option + " in:\n" + text));
    }
    QVERIFY2(text.contains("Statut de sortie : 0 "), qPrintable(text));
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 100, qPrintable(line));
    QCOMPARE(filesIn(m_runner->home()) + filesIn(m_runner->dataHome()) +
                 filesIn(m_runner->configHome()) + filesIn(m_runner->runtimeDir()),
             QStringList());
}

void TestCliUsage::wholeUsage_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::newRow("--help") << "vantrove-cli" << QStringList{"--help"} << 0;
    QTest::newRow("-h") << "vantrove-cli" << QStringList{"-h"} << 0;
    QTest::newRow("nothing") << "vantrove-cli" << QStringList{} << 2;
    QTest::newRow("local program, --help") << "vantrove-cli-local" << QStringList{"--help"} << 0;
    QTest::newRow("network program, nothing") << "vantrove-cli-network" << QStringList{} << 2;
}

// The general usage names every command with every option it takes, --version and the way to a
// command's help: on standard output when asked for, on standard error after a usage error.
void TestCliUsage::wholeUsage() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    const Run result = m_runner->run(CliRunner::buildProgram(program), arguments);
    QCOMPARE(result.exitCode, status);
    QCOMPARE((status == 0 ? result.err : result.out), QByteArray());
    const QString text = status == 0 ? result.outText() : result.errText();
    QVERIFY2(text.startsWith("Usage : vantrove-cli inspect"), qPrintable(text));
    // Each command's synopsis: from its name up to the next command's.
    for (const Command &command : commands) {
        const qsizetype start = text.indexOf("vantrove-cli " + command.name);
        QVERIFY2(start >= 0, qPrintable(command.name));
        const qsizetype end = text.indexOf("vantrove-cli ", start + 1);
        const QString synopsis = text.mid(start, end < 0 ? -1 : end - start);
        for (const QString &option : command.options)
            QVERIFY2(synopsis.contains(option), qPrintable(command.name + ' ' + option));
    }
    QVERIFY(text.contains("vantrove-cli --version\n"));
    QVERIFY(text.contains("vantrove-cli COMMANDE --help\n"));
}

void TestCliUsage::usageErrors_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The usage that follows the message: a command's, or the general one (empty).
    QTest::addColumn<QString>("usage");
    const QString cli = QStringLiteral("vantrove-cli");

    // The front's own.
    QTest::newRow("front: unknown command")
        << cli << QStringList{"publish", "app.aab"} << "Commande inconnue : « publish »." << "";
    QTest::newRow("front: inspect without files")
        << cli << QStringList{"inspect"} << "Le fichier à lire manque." << "inspect";

    // vantrove-cli-local's, reached through the front.
    QTest::newRow("local: unknown option")
        << cli << QStringList{"history", "--all"} << "Option inconnue : --all" << "history";
    QTest::newRow("local: unknown option with a value")
        << cli << QStringList{"exchange", "--mode=swap", "/a", "/b"} << "Option inconnue : --mode"
        << "exchange";
    QTest::newRow("local: flag with a value")
        << cli << QStringList{"desktop", "install", "--help=yes"}
        << "L'option --help ne prend pas de valeur." << "desktop";
    QTest::newRow("local: too many")
        << cli << QStringList{"history", "all"} << "Argument en trop : « all »." << "history";
    QTest::newRow("local: too few") << cli << QStringList{"exchange", "/a"}
                                    << "Les deux chemins à échanger sont attendus." << "exchange";
    QTest::newRow("local: inspect --details without files")
        << cli << QStringList{"inspect", "--details"} << "Le fichier à lire manque." << "inspect";
    QTest::newRow("local: unknown command")
        << "vantrove-cli-local" << QStringList{"sync"} << "Commande inconnue : « sync »." << "";

    // vantrove-cli-network's, reached through the front.
    QTest::newRow("network: unknown option")
        << cli << QStringList{"send", "--force", "app.aab", "--track", "beta"}
        << "Option inconnue : --force" << "send";
    QTest::newRow("network: unknown option, one dash")
        << cli << QStringList{"tracks", "-x", "com.example.app"} << "Option inconnue : -x"
        << "tracks";
    QTest::newRow("network: the first fault of the line")
        << cli << QStringList{"tracks", "com.example.app", "--bad", "--service-account"}
        << "Option inconnue : --bad" << "tracks";
    QTest::newRow("network: missing value")
        << cli << QStringList{"promote", "com.example.app", "42", "--to"}
        << "L'option --to attend une valeur." << "promote";
    QTest::newRow("network: missing value, one dash")
        << cli << QStringList{"send", "app.aab", "-track"} << "L'option --track attend une valeur."
        << "send";
    QTest::newRow("network: flag with a value")
        << cli << QStringList{"rollout", "com.example.app", "--track", "production", "--halt=yes"}
        << "L'option --halt ne prend pas de valeur." << "rollout";
    QTest::newRow("network: given twice, both forms")
        << cli << QStringList{"rollout", "com.example.app", "--track", "beta", "-track=alpha",
                              "--halt"}
        << "L'option --track est donnée deux fois." << "rollout";
    QTest::newRow("network: flag twice")
        << cli << QStringList{"rollout", "com.example.app", "--track", "beta", "--halt", "--halt"}
        << "L'option --halt est donnée deux fois." << "rollout";
    QTest::newRow("network: too many")
        << cli << QStringList{"check-update", "now"} << "Argument en trop : « now »."
        << "check-update";
    QTest::newRow("network: too few")
        << cli << QStringList{"promote", "com.example.app", "--to", "beta"}
        << "Le paquet et le code de version à promouvoir sont attendus." << "promote";
    QTest::newRow("network: doctor, two apps")
        << cli << QStringList{"doctor", "com.example.app", "com.example.other"}
        << "Argument en trop : « com.example.other »." << "doctor";
    QTest::newRow("network: doctor, an empty key")
        << cli << QStringList{"doctor", "--service-account="}
        << "L'option --service-account attend le chemin d'une clé JSON." << "doctor";
    QTest::newRow("network: unknown command")
        << "vantrove-cli-network" << QStringList{"sync"} << "Commande inconnue : « sync »." << "";
}

// A wrong line: status 2, the fault named in French on the first line of standard error, then
// the usage; nothing on standard output, nothing written, nothing asked of the network (the
// runner's home has no sign-in, so a command that went on would fail with status 1).
void TestCliUsage::usageErrors() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(QString, usage);
    // The texts as written; the language chosen from the locale is tst_clilanguage's.
    m_runner->setVariable("LANG", "C.UTF-8");
    const Run result = m_runner->run(CliRunner::buildProgram(program), arguments);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    const QString err = result.errText();
    QCOMPARE(err.section('\n', 0, 0), message);
    const QString rest = err.section('\n', 1);
    if (usage.isEmpty()) {
        QVERIFY2(rest.startsWith("Usage : vantrove-cli inspect") &&
                     rest.contains("vantrove-cli COMMANDE --help\n"),
                 qPrintable(err));
    } else {
        QVERIFY2(rest.startsWith("Usage : vantrove-cli " + usage), qPrintable(err));
        // The command's usage only.
        QCOMPARE(rest.count("Usage : "), 1);
        QVERIFY2(!rest.contains("COMMANDE --help"), qPrintable(err));
    }
    QCOMPARE(filesIn(m_runner->home()) + filesIn(m_runner->dataHome()) +
                 filesIn(m_runner->configHome()) + filesIn(m_runner->runtimeDir()),
             QStringList());
}

// After `--`, an argument that starts with a dash is not an option: exchange gets the two paths
// and refuses them (they do not exist) with its own status, not a usage error.
void TestCliUsage::doubleDashEndsOptions() {
    const QString base = m_runner->home();
    const Run result = m_runner->cli({"exchange", "--", "-" + base + "/a", "--" + base + "/b"});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errText().startsWith("Échange impossible : "), result.err.constData());
}

QTEST_GUILESS_MAIN(TestCliUsage)
#include "tst_cliusage.moc"
