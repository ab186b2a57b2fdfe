// `vantrove-cli share` run as a script runs it, against the local fake Google server: the link
// on standard output (or the JSON line), no edit opened on Play, a debuggable bundle of a version
// code Play already has shared all the same, an unsigned one refused before any request, SIGINT
// ending the upload; the history row it leaves.
#include "aabbuilder.h"
#include "clirunner.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "storage.h"
#include "storedsecrets.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>

namespace {

const QString package = QStringLiteral("com.example.app");
const QString refreshToken = QStringLiteral("1//stored-refresh");

struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

// What sha256sum prints for the file: Play's "sha256" is meant to match it.
QString sha256sumOf(const QString &path) {
    QProcess tool;
    tool.start(QStringLiteral("sha256sum"), {path});
    if (!tool.waitForFinished(30000))
        return {};
    return QString::fromLatin1(tool.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

} // namespace

class TestShareCommand : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void printsTheLinkAndOpensNoEdit();
    void jsonLineSaysWhatPlayAnswered();
    void debuggableBundleIsShared();
    void unsignedBundleIsRefusedBeforeAnyRequest();
    void refusalOfPlayFails();
    void signalCancelsTheUpload();

private:
    Run run(const QStringList &arguments, int signal = 0, const std::function<bool()> &when = {});
    void expectNextToken();
    QString debuggableBundle(const QString &name);

    QTemporaryDir m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
    bool m_leaked = false;
};

void TestShareCommand::initTestCase() {
    QVERIFY(m_dir.isValid());
}

void TestShareCommand::init() {
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("client-id"),
                                          QStringLiteral("client-secret"));
    m_oauth->addRefreshToken(refreshToken);
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->addApp(package, {{QStringLiteral("fr-FR"), QStringLiteral("Mon appli")}});
    m_play->setVersionCode(57);
    StoredSecrets::setString(refreshToken, GoogleAuth::instance().refreshAccount);
    QFile::remove(Storage::filePath());
    m_leaked = false;
}

void TestShareCommand::cleanup() {
    QVERIFY2(!m_leaked, "a token was printed");
}

void TestShareCommand::expectNextToken() {
    m_play->setExpectedToken(
        QStringLiteral("ya29.fake-access-%1").arg(m_oauth->issuedAccessTokens().size() + 1));
}

QString TestShareCommand::debuggableBundle(const QString &name) {
    using AabBuilder::Attribute;
    const Attribute target =
        Attribute::withText("targetSdkVersion", "36").inAndroidNamespace();
    const QList<Attribute> application{
        Attribute::withText("debuggable", "true").inAndroidNamespace()};
    const QByteArray manifest = AabBuilder::manifest(
        {Attribute::withText("package", package), Attribute::withDecimal("versionCode", 57)},
        {AabBuilder::elementNode(AabBuilder::element("uses-sdk", {target})),
         AabBuilder::elementNode(AabBuilder::element("application", application))});
    // Signed with the debug key: internal sharing takes any key.
    return AabBuilder::writeSignedBundleWith(m_dir.filePath(name), manifest, {},
                                             TestSigner::Key::debug);
}

Run TestShareCommand::run(const QStringList &arguments, int signal,
                          const std::function<bool()> &when) {
    QProcessEnvironment env;
    m_oauth->addTo(env);
    m_play->addTo(env);
    const CliRunner::Result ran = CliRunner(CliRunner::Home::test)
                                      .cli(QStringList{"share"} + arguments, env, {signal, when});
    Run result{ran.exitCode, ran.out, ran.errText()};
    const QStringList secrets = m_oauth->issuedAccessTokens() << refreshToken;
    for (const QString &secret : secrets)
        if (result.out.contains(secret.toUtf8()) || result.err.contains(secret))
            m_leaked = true;
    return result;
}

void TestShareCommand::printsTheLinkAndOpensNoEdit() {
    const QString file = AabBuilder::writeBundle(m_dir.filePath("app.aab"), package, 57,
                                                 QStringLiteral("1.0"));
    expectNextToken();
    const Run result = run({file});
    QCOMPARE(result.status, 0);
    QCOMPARE(m_play->shares().size(), 1);
    QCOMPARE(result.out, m_play->shares().first().downloadUrl.toUtf8() + '\n');
    const QStringList lines = result.err.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.mid(0, 3), (QStringList{"Préparation…", "Vérification du bundle…",
                                           "Upload de l'AAB…"}));
    QVERIFY(result.err.contains(FakePlay::sharingCertificate(package)));
    // Nothing of an edit: none opened, none left, no track touched.
    QVERIFY(m_play->edits().isEmpty());
    QCOMPARE(m_play->requestCount(FakePlay::Step::insertEdit), 0);
    QCOMPARE(m_play->openEdits(), 0);

    // A row of its own, kept with the link; older versions read it as a finished row.
    const QList<BuildItem> history = Storage::read();
    QCOMPARE(history.size(), 1);
    const BuildItem row = history.first();
    QVERIFY(row.isShared());
    QCOMPARE(row.status, BuildItem::Status::sent);
    QCOMPARE(row.shareDownloadUrl, std::optional(m_play->shares().first().downloadUrl));
    QCOMPARE(row.shareCertificateFingerprint,
             std::optional(FakePlay::sharingCertificate(package)));
    QCOMPARE(row.shareSha256, std::optional(sha256sumOf(file)));
    QCOMPARE(row.filePath, file);
    QCOMPARE(row.versionCode, std::optional<qint64>(57));
    QFile stored(Storage::filePath());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(stored.readAll()).array().first().toObject();
    QCOMPARE(written.value("status").toString(), QStringLiteral("sent"));
    QCOMPARE(written.value("share").toString(), QStringLiteral("shared"));
}

void TestShareCommand::jsonLineSaysWhatPlayAnswered() {
    const QString file = AabBuilder::writeBundle(m_dir.filePath("json.aab"), package, 57,
                                                 QStringLiteral("1.0"));
    expectNextToken();
    const Run result = run({"--json", file});
    QCOMPARE(result.status, 0);
    const QJsonObject line = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(line.value("status").toString(), QStringLiteral("shared"));
    QCOMPARE(line.value("downloadUrl").toString(), m_play->shares().first().downloadUrl);
    QCOMPARE(line.value("certificateFingerprint").toString(),
             FakePlay::sharingCertificate(package));
    QCOMPARE(line.value("sha256").toString(), sha256sumOf(file));
    QCOMPARE(line.value("applicationId").toString(), package);
    QVERIFY(result.out.endsWith("}\n") && result.out.count('\n') == 1);
}

void TestShareCommand::debuggableBundleIsShared() {
    const QString file = debuggableBundle("debuggable.aab");
    QVERIFY(!file.isEmpty());
    // A version code Play already holds does not matter either.
    m_play->markVersionCodeUsed(package, 57);
    expectNextToken();
    const Run result = run({file, "--json"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(QJsonDocument::fromJson(result.out).object().value("status").toString(),
             QStringLiteral("shared"));
    QCOMPARE(m_play->shares().size(), 1);

    // The same bundle sent is refused before its upload, as Play would refuse it.
    expectNextToken();
    QProcessEnvironment env;
    m_oauth->addTo(env);
    m_play->addTo(env);
    const CliRunner::Result sent =
        CliRunner(CliRunner::Home::test).cli({"send", file, "--track", "internal"}, env);
    QCOMPARE(sent.exitCode, 1);
    QVERIFY(sent.out.contains("\"debuggable\""));
    QVERIFY(m_play->uploads().isEmpty());
}

void TestShareCommand::unsignedBundleIsRefusedBeforeAnyRequest() {
    const QString file = AabBuilder::writeBundleWith(
        m_dir.filePath("unsigned.aab"), AabBuilder::manifestFor(package, 57, QStringLiteral("1.0")));
    expectNextToken();
    const Run result = run({file, "--json"});
    QCOMPARE(result.status, 1);
    const QJsonObject line = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(line.value("status").toString(), QStringLiteral("failed"));
    QCOMPARE(line.value("refusal").toString(), QStringLiteral("preflight"));
    QCOMPARE(line.value("problems").toArray().first().toObject().value("kind").toString(),
             QStringLiteral("unsigned"));
    QVERIFY(result.err.contains(QStringLiteral("Échec : ")));
    // Neither Google nor Play was asked anything, and no row was kept.
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(Storage::read().isEmpty());
}

void TestShareCommand::refusalOfPlayFails() {
    const QString file = AabBuilder::writeBundle(m_dir.filePath("refused.aab"), package, 57,
                                                 QStringLiteral("1.0"));
    m_play->failNext(FakePlay::Step::shareBundle, 1,
                     FakePlay::refusal(FakePlay::Refusal::permissionDenied));
    expectNextToken();
    const Run result = run({file});
    QCOMPARE(result.status, 1);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains(QStringLiteral("Play Console")), qPrintable(result.err));
    QVERIFY(Storage::read().isEmpty());
}

// Ctrl+C during the upload: the transfer stops, the program says so and exits 130; no row.
void TestShareCommand::signalCancelsTheUpload() {
    const QString file = AabBuilder::writeBundle(m_dir.filePath("cancelled.aab"), package, 57,
                                                 QStringLiteral("1.0"));
    m_play->setDelay(FakePlay::Step::uploadChunk, 30000);
    expectNextToken();
    const Run result = run({file, "--json"}, SIGINT, [this] {
        return m_play->requestCount(FakePlay::Step::uploadChunk) == 1;
    });
    m_play->setDelay(FakePlay::Step::uploadChunk, 0);
    QCOMPARE(result.status, 130);
    const QJsonObject line = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(line.value("status").toString(), QStringLiteral("cancelled"));
    QCOMPARE(line.value("error").toString(), QStringLiteral("Partage annulé"));
    QVERIFY(Storage::read().isEmpty());
    QVERIFY(m_play->edits().isEmpty());
}

QTEST_GUILESS_MAIN(TestShareCommand)
#include "tst_sharecommand.moc"
