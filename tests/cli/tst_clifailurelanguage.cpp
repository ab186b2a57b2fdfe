// The failures the wire, the sign-in key and the update feed end a command with, said by the real
// command-line program in the language of the terminal: English under an English locale, and
// exactly today's French under LANG=C and fr_FR. curl, on the same closed port, witnesses that
// nothing listens there.
#include "clirunner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A port of the loopback that nothing listens on: taken, then given back.
quint16 closedPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

enum class Fault {
    feedPortClosed, // check-update, nothing listens at the feed's address
    keyNotJson,     // tracks --service-account, the key file holds no JSON
    keyMissing,     // tracks --service-account, the key file does not exist
};

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestCliFailureLanguage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void failureInTheTerminalsLanguage_data();
    void failureInTheTerminalsLanguage();

private:
    QTemporaryDir m_dir;
};

void TestCliFailureLanguage::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY2(!QStandardPaths::findExecutable("curl").isEmpty(), "curl is the wire's witness");
}

void TestCliFailureLanguage::failureInTheTerminalsLanguage_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("lang");
    // The error begins with the first and ends with the second (between them, a detail that is
    // the system's: a file's path and errno's text).
    QTest::addColumn<QString>("begins");
    QTest::addColumn<QString>("ends");

    const QString refusedFr =
        QStringLiteral("Connexion refusée par 127.0.0.1\u00a0: aucun service à cette adresse.");
    const QString refusedEn = QStringLiteral("Connection refused by 127.0.0.1: no service at this "
                                             "address.");
    const QString notJsonFr = QStringLiteral(
        "«\u00a0key.json\u00a0» n'est pas une clé de compte de service\u00a0: ce n'est pas un "
        "objet JSON valide. Crée une clé au format JSON pour le compte de service dans la console "
        "Google Cloud (IAM et administration ▸ Comptes de service ▸ Clés).");
    const QString notJsonEn = QStringLiteral(
        "“key.json” is not a service account key: it is not a valid JSON object. Create a JSON "
        "key for the service account in the Google Cloud console (IAM & Admin ▸ Service "
        "accounts ▸ Keys).");
    const QString missingFr = QStringLiteral("Impossible de lire la clé de compte de service ");
    const QString missingEndFr =
        QStringLiteral("Vérifie le chemin du fichier et ses droits de lecture.");
    const QString missingEn = QStringLiteral("Cannot read the service account key ");
    const QString missingEndEn = QStringLiteral("Check the file's path and its read permissions.");

    for (const QString lang : {QStringLiteral("C"), QStringLiteral("fr_FR.UTF-8")}) {
        QTest::addRow("refused, %s", qPrintable(lang))
            << Fault::feedPortClosed << lang << refusedFr << refusedFr;
        QTest::addRow("not a key, %s", qPrintable(lang))
            << Fault::keyNotJson << lang << notJsonFr << notJsonFr;
        QTest::addRow("no key, %s", qPrintable(lang))
            << Fault::keyMissing << lang << missingFr << missingEndFr;
    }
    QTest::addRow("refused, en_US")
        << Fault::feedPortClosed << "en_US.UTF-8" << refusedEn << refusedEn;
    QTest::addRow("not a key, en_US")
        << Fault::keyNotJson << "en_US.UTF-8" << notJsonEn << notJsonEn;
    QTest::addRow("no key, en_US")
        << Fault::keyMissing << "en_US.UTF-8" << missingEn << missingEndEn;
}

void TestCliFailureLanguage::failureInTheTerminalsLanguage() {
    QFETCH(Fault, fault);
    QFETCH(QString, lang);
    QFETCH(QString, begins);
    QFETCH(QString, ends);

    CliRunner runner;
    QVERIFY(runner.isValid());
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        runner.removeVariable(QString::fromLatin1(name));
    runner.setVariable(QStringLiteral("LANG"), lang);

    QStringList arguments;
    switch (fault) {
    case Fault::feedPortClosed: {
        const quint16 port = closedPort();
        QVERIFY(port != 0);
        const QString feed = QStringLiteral("http://127.0.0.1:%1/latest.json").arg(port);
        // The witness: curl finds nothing listening there (its status 7).
        CliRunner witness;
        const CliRunner::Result curl =
            witness.run(QStandardPaths::findExecutable("curl"),
                        {"-s", "-o", "/dev/null", "--max-time", "20", feed});
        QCOMPARE(curl.exitCode, 7);
        runner.setVariable(QStringLiteral("VANTROVE_UPDATE_FEED_URL"), feed);
        arguments = QStringList{"check-update"};
        break;
    }
    case Fault::keyNotJson: {
        QFile key(m_dir.filePath("key.json"));
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write("not json at all\n");
        key.close();
        arguments = QStringList{"tracks", "com.example.app", "--service-account", key.fileName()};
        break;
    }
    case Fault::keyMissing:
        arguments = QStringList{"tracks", "com.example.app", "--service-account",
                                m_dir.filePath("absent.json")};
        break;
    }

    const CliRunner::Result run = runner.cli(arguments);
    QVERIFY2(run.exitCode != 0 && run.exitCode != -1, qPrintable(run.errText()));
    const QString error =
        QJsonDocument::fromJson(run.out).object().value(QLatin1String("error")).toString();
    QVERIFY2(error.startsWith(begins), qPrintable(error));
    QVERIFY2(error.endsWith(ends), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestCliFailureLanguage)
#include "tst_clifailurelanguage.moc"
