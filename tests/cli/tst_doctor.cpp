// `vantrove-cli doctor` run as a user runs it before a release, against the local fake Google:
// the set-ups that lose a release day (a service account not invited, the API not enabled in
// the Cloud project, an app not created yet, a sign-in Google no longer honours, a bad key)
// each fail at their own step with what to do, a working set-up passes every step, and Play is
// left as it was (every edit opened is deleted again).
#include "builditem.h"
#include "clirunner.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "storage.h"
#include "storedsecrets.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

const QString package = QStringLiteral("com.example.ready");
const QString refreshToken = QStringLiteral("1//stored-refresh");
const QString serviceEmail = QStringLiteral("ci@vantrove-ci.iam.gserviceaccount.com");
const QString strangerEmail = QStringLiteral("gone@vantrove-ci.iam.gserviceaccount.com");

const QStringList stepOrder{"credential-store", "oauth-client", "token", "api", "network"};

QByteArray privateKeyPem(QByteArray &publicPem) {
    EVP_PKEY *key = EVP_RSA_gen(2048);
    const std::unique_ptr<BIO, decltype(&BIO_free)> priv(BIO_new(BIO_s_mem()), BIO_free);
    const std::unique_ptr<BIO, decltype(&BIO_free)> pub(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PKCS8PrivateKey(priv.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_PUBKEY(pub.get(), key);
    EVP_PKEY_free(key);
    char *data = nullptr;
    long size = BIO_get_mem_data(pub.get(), &data);
    publicPem = QByteArray(data, qsizetype(size));
    size = BIO_get_mem_data(priv.get(), &data);
    return QByteArray(data, qsizetype(size));
}

bool writeKey(const QString &path, const QString &email, const QByteArray &privatePem) {
    const QJsonObject key{
        {QStringLiteral("type"), QStringLiteral("service_account")},
        {QStringLiteral("client_email"), email},
        {QStringLiteral("private_key"), QString::fromLatin1(privatePem)},
        {QStringLiteral("project_id"), QStringLiteral("vantrove-ci")},
        {QStringLiteral("private_key_id"), QStringLiteral("4f1c2b9a7d0e3f5a")},
        {QStringLiteral("token_uri"), QStringLiteral("https://oauth2.googleapis.com/token")}};
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(key).toJson()) > 0;
}

// Google's answer when the Android Publisher API is off in the caller's Cloud project.
FakeResponse serviceDisabled() {
    const QString message = QStringLiteral(
        "Google Play Android Developer API has not been used in project 604189392145 before or "
        "it is disabled.");
    const QJsonObject info{
        {QStringLiteral("@type"), QStringLiteral("type.googleapis.com/google.rpc.ErrorInfo")},
        {QStringLiteral("reason"), QStringLiteral("SERVICE_DISABLED")},
        {QStringLiteral("domain"), QStringLiteral("googleapis.com")},
        {QStringLiteral("metadata"),
         QJsonObject{{QStringLiteral("consumer"), QStringLiteral("projects/604189392145")},
                     {QStringLiteral("service"), QStringLiteral("androidpublisher.googleapis.com")}}}};
    const QJsonObject error{
        {QStringLiteral("code"), 403},
        {QStringLiteral("message"), message},
        {QStringLiteral("status"), QStringLiteral("PERMISSION_DENIED")},
        {QStringLiteral("errors"),
         QJsonArray{QJsonObject{{QStringLiteral("message"), message},
                                {QStringLiteral("domain"), QStringLiteral("usageLimits")},
                                {QStringLiteral("reason"), QStringLiteral("accessNotConfigured")}}}},
        {QStringLiteral("details"), QJsonArray{info}}};
    return FakeResponse::json(403, QJsonObject{{QStringLiteral("error"), error}});
}

BuildItem historyRow(const QString &packageName, int day) {
    BuildItem row;
    row.id = QUuid::createUuid();
    row.packageName = packageName;
    row.filePath = QStringLiteral("/nowhere/app.aab");
    row.track = QStringLiteral("internal");
    row.status = BuildItem::Status::sent;
    row.date = QDateTime(QDate(2026, 12, day), QTime(9, 41, 7), Qt::UTC);
    return row;
}

struct Line {
    QString mark; // ✓, ✗ or –
    QString text;
};

QList<Line> linesOf(const QString &out) {
    QList<Line> lines;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.append({line.left(1), line.mid(2)});
    return lines;
}

} // namespace

class TestDoctor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachSetUpFaultAtItsStep_data();
    void eachSetUpFaultAtItsStep();
    void jsonLines();
    void checksTheHistorysApps();
    void proxyAndAuthorities();

private:
    CliRunner::Result run(CliRunner &runner, const QStringList &arguments);

    QTemporaryDir m_dir;
    QString m_keyFile;
    QString m_strangerKeyFile;
    QByteArray m_publicPem;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
    bool m_leaked = false;
};

void TestDoctor::initTestCase() {
    QVERIFY(m_dir.isValid());
    const QByteArray privatePem = privateKeyPem(m_publicPem);
    QVERIFY(privatePem.startsWith("-----BEGIN PRIVATE KEY-----"));
    m_keyFile = m_dir.filePath(QStringLiteral("key.json"));
    QVERIFY(writeKey(m_keyFile, serviceEmail, privatePem));
    // A well-formed key of an account Google does not know (deleted, or its key revoked).
    m_strangerKeyFile = m_dir.filePath(QStringLiteral("stranger.json"));
    QVERIFY(writeKey(m_strangerKeyFile, strangerEmail, privatePem));
}

void TestDoctor::init() {
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("client-id"),
                                          QStringLiteral("client-secret"));
    m_oauth->addRefreshToken(refreshToken);
    m_oauth->addServiceAccount(serviceEmail, m_publicPem);
    m_oauth->becomeGoogleForThisProcess();
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->addApp(package, {{QStringLiteral("fr-FR"), QStringLiteral("Prête")}});
    m_play->becomePlayForThisProcess();
    StoredSecrets::setString(refreshToken, GoogleAuth::instance().refreshAccount);
}

void TestDoctor::cleanup() {
    QVERIFY2(!m_leaked, "a token or a secret was printed");
}

CliRunner::Result TestDoctor::run(CliRunner &runner, const QStringList &arguments) {
    m_play->setExpectedToken(
        QStringLiteral("ya29.fake-access-%1").arg(m_oauth->issuedAccessTokens().size() + 1));
    const CliRunner::Result result = runner.cli(QStringList{QStringLiteral("doctor")} + arguments);
    const QStringList secrets = m_oauth->issuedAccessTokens()
                                << refreshToken << QStringLiteral("client-secret");
    for (const QString &secret : secrets)
        if (result.out.contains(secret.toUtf8()) || result.err.contains(secret.toUtf8()))
            m_leaked = true;
    return result;
}

void TestDoctor::eachSetUpFaultAtItsStep_data() {
    QTest::addColumn<bool>("serviceAccount");
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::function<void(FakePlay &)>>("play");
    QTest::addColumn<QString>("storedRefresh");
    QTest::addColumn<int>("failingStep"); // its index in stepOrder; -1: none
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<int>("editsOpened");

    const std::function<void(FakePlay &)> asIs = [](FakePlay &) {};
    const QString sa = QStringLiteral("sa");
    QTest::newRow("working sign-in") << false << QString() << asIs << refreshToken << -1
                                     << QStringList{package} << 1;
    QTest::newRow("working service account")
        << true << sa << asIs << refreshToken << -1
        << QStringList{"non utilisé", serviceEmail, package} << 1;
    QTest::newRow("service account not invited")
        << true << sa
        << std::function<void(FakePlay &)>([](FakePlay &play) {
               play.setOverride(FakePlay::Step::insertEdit,
                                FakePlay::googleError(403,
                                                      QStringLiteral("The caller does not have "
                                                                     "permission"),
                                                      QStringLiteral("PERMISSION_DENIED"),
                                                      QStringLiteral("forbidden")));
           })
        << refreshToken << 3
        << QStringList{serviceEmail, package, "invite", "« Utilisateurs et autorisations »",
                       "publier des versions"}
        << 0;
    QTest::newRow("API not enabled")
        << true << sa
        << std::function<void(FakePlay &)>([](FakePlay &play) {
               play.setOverride(FakePlay::Step::insertEdit, serviceDisabled());
           })
        << refreshToken << 3
        << QStringList{"Google Play Android Developer", "n'est pas activée",
                       "projet Google Cloud 604189392145", "active-la"}
        << 0;
    QTest::newRow("unknown app")
        << false << QString() << asIs << refreshToken << 3
        << QStringList{"com.example.unmade", "crée-la d'abord dans la Play Console"} << 0;
    QTest::newRow("other refusal")
        << false << QString()
        << std::function<void(FakePlay &)>([](FakePlay &play) {
               play.setOverride(FakePlay::Step::insertEdit,
                                FakePlay::googleError(500, QStringLiteral("Backend Error"),
                                                      QStringLiteral("INTERNAL")));
           })
        << refreshToken << 3 << QStringList{"HTTP 500", "« Backend Error »"} << 0;
    QTest::newRow("sign-in refused")
        << false << QString() << asIs << QStringLiteral("1//revoked") << 2
        << QStringList{"reconnecte-toi", "fenêtre"} << 0;
    QTest::newRow("not signed in")
        << false << QString() << asIs << QString() << 2
        << QStringList{"connecte-toi", "--service-account"} << 0;
    QTest::newRow("key refused")
        << true << QStringLiteral("stranger") << asIs << refreshToken << 2
        << QStringList{"clé du compte de service", "console Google Cloud"} << 0;
    QTest::newRow("key unreadable")
        << true << QStringLiteral("missing") << asIs << refreshToken << 1
        << QStringList{"missing.json", "Vérifie le chemin"} << 0;
}

void TestDoctor::eachSetUpFaultAtItsStep() {
    QFETCH(bool, serviceAccount);
    QFETCH(QString, key);
    QFETCH(std::function<void(FakePlay &)>, play);
    QFETCH(QString, storedRefresh);
    QFETCH(int, failingStep);
    QFETCH(QStringList, says);
    QFETCH(int, editsOpened);

    play(*m_play);
    if (storedRefresh.isEmpty())
        StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    else
        StoredSecrets::setString(storedRefresh, GoogleAuth::instance().refreshAccount);
    CliRunner runner;
    QVERIFY(runner.isValid());
    const bool unknownApp = QByteArray(QTest::currentDataTag()) == "unknown app";
    QStringList arguments{unknownApp ? QStringLiteral("com.example.unmade") : package};
    if (serviceAccount) {
        const QString path = key == QLatin1String("sa")         ? m_keyFile
                             : key == QLatin1String("stranger") ? m_strangerKeyFile
                                                                : m_dir.filePath("missing.json");
        arguments << QStringLiteral("--service-account") << path;
    }
    const CliRunner::Result result = run(runner, arguments);
    QVERIFY2(!result.timedOut, qPrintable(result.errText()));
    QCOMPARE(result.exitCode, failingStep < 0 ? 0 : 1);
    QVERIFY2(result.err.isEmpty(), qPrintable(result.errText()));

    const QList<Line> lines = linesOf(result.outText());
    QCOMPARE(lines.size(), stepOrder.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString expected = failingStep < 0 || i < failingStep ? QStringLiteral("✓")
                                 : i == failingStep                 ? QStringLiteral("✗")
                                 : i == stepOrder.indexOf("network") ? QStringLiteral("✓")
                                                                     : QStringLiteral("–");
        QVERIFY2(lines.at(i).mark == expected, qPrintable(result.outText()));
    }
    const QString said = lines.at(failingStep < 0 ? 0 : failingStep).text;
    for (const QString &words : says) {
        const QString where = failingStep < 0 ? result.outText() : said;
        QVERIFY2(where.contains(words), qPrintable(words + QStringLiteral(" in ") + where));
    }
    if (failingStep >= 0 && failingStep != stepOrder.indexOf("oauth-client")) {
        // What went wrong, then what to do (a key's own texts say it in a sentence of their
        // own).
        QVERIFY2(said.contains(QStringLiteral("\u00a0: ")), qPrintable(said));
    }

    // Nothing is left on Play: an edit opened is deleted again, nothing is committed.
    QCOMPARE(m_play->edits().size(), editsOpened);
    QCOMPARE(m_play->openEdits(), 0);
    for (const FakePlay::Edit &edit : m_play->edits()) {
        QVERIFY(edit.deleted);
        QVERIFY(!edit.committed);
    }
    // No grant: no request to Play at all.
    if (failingStep >= 0 && failingStep < 3)
        QCOMPARE(m_play->requestCount(FakePlay::Step::insertEdit), 0);
}

void TestDoctor::jsonLines() {
    m_play->setOverride(FakePlay::Step::insertEdit, serviceDisabled());
    CliRunner runner;
    const CliRunner::Result result =
        run(runner, {package, QStringLiteral("--json"), QStringLiteral("--service-account"),
                     m_keyFile});
    QCOMPARE(result.exitCode, 1);
    const QList<QByteArray> lines = result.out.split('\n');
    QCOMPARE(lines.size(), stepOrder.size() + 1);
    QVERIFY(lines.last().isEmpty());
    for (int i = 0; i < stepOrder.size(); ++i) {
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(lines.at(i), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(object.value("step").toString(), stepOrder.at(i));
        QCOMPARE(object.value("ok").toBool(), stepOrder.at(i) != QLatin1String("api"));
        QVERIFY(!object.value("message").toString().isEmpty());
        // The marks belong to the text form only.
        QVERIFY(!object.value("message").toString().startsWith(QStringLiteral("✓")));
    }
    const QJsonObject api = QJsonDocument::fromJson(lines.at(3)).object();
    QVERIFY(api.value("message").toString().contains(QStringLiteral("604189392145")));
    QVERIFY(api.value("detail").toString().startsWith(
        QStringLiteral("Google Play Android Developer API has not been used")));
}

void TestDoctor::checksTheHistorysApps() {
    const QString older = QStringLiteral("com.example.older");
    const QString unmade = QStringLiteral("com.example.unmade");
    m_play->addApp(older);
    // Four apps in the history, the most recent first: the three newest are checked, each
    // once, the oldest is not.
    const QList<BuildItem> history{historyRow(older, 2), historyRow(package, 20),
                                   historyRow(package, 3), historyRow(unmade, 10),
                                   historyRow(QStringLiteral("com.example.oldest"), 1)};
    QVERIFY(!Storage::save(history));
    CliRunner runner(CliRunner::Home::test);
    const CliRunner::Result result = run(runner, {});
    QCOMPARE(result.exitCode, 1);
    const QList<Line> lines = linesOf(result.outText());
    QCOMPARE(lines.size(), 3 + 3 + 1);
    QCOMPARE(lines.at(3).mark, QStringLiteral("✓"));
    QVERIFY(lines.at(3).text.contains(package));
    QCOMPARE(lines.at(4).mark, QStringLiteral("✗"));
    QVERIFY(lines.at(4).text.contains(unmade));
    QCOMPARE(lines.at(5).mark, QStringLiteral("✓"));
    QVERIFY(lines.at(5).text.contains(older));
    QVERIFY(!result.outText().contains(QStringLiteral("com.example.oldest")));
    QCOMPARE(m_play->requestCount(FakePlay::Step::insertEdit), 3);
    QCOMPARE(m_play->openEdits(), 0);

    // No app named and none in the history: the API is not checked, and the line says how to
    // name one.
    QVERIFY(QFile::remove(Storage::filePath()));
    const CliRunner::Result none = run(runner, {});
    QCOMPARE(none.exitCode, 1);
    const QList<Line> noneLines = linesOf(none.outText());
    QCOMPARE(noneLines.size(), stepOrder.size());
    QCOMPARE(noneLines.at(3).mark, QStringLiteral("–"));
    QVERIFY(noneLines.at(3).text.contains(QStringLiteral("vantrove-cli doctor PAQUET")));
}

void TestDoctor::proxyAndAuthorities() {
    CliRunner runner;
    // The fake is reached directly: no_proxy takes loopback out of the proxy, as curl does.
    runner.setVariable(QStringLiteral("http_proxy"),
                       QStringLiteral("http://builder:s3cr3t@proxy.example:3128"));
    runner.setVariable(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1,localhost"));
    const QString caFile = m_dir.filePath(QStringLiteral("authorities.pem"));
    QFile pem(caFile);
    QVERIFY(pem.open(QIODevice::WriteOnly));
    pem.write("-----BEGIN CERTIFICATE-----\n");
    pem.close();
    runner.setVariable(QStringLiteral("VANTROVE_CA_FILE"), caFile);
    CliRunner::Result result = run(runner, {package});
    QCOMPARE(result.exitCode, 0);
    QString network = linesOf(result.outText()).last().text;
    QVERIFY2(network.contains(QStringLiteral("http://***@proxy.example:3128")), qPrintable(network));
    QVERIFY2(network.contains(QStringLiteral("no_proxy")), qPrintable(network));
    QVERIFY2(network.contains(caFile), qPrintable(network));
    QVERIFY(!result.outText().contains(QStringLiteral("s3cr3t")));
    QVERIFY(!result.outText().contains(QStringLiteral("builder")));

    // An authorities file that is not there fails the step, naming it.
    QVERIFY(QFile::remove(caFile));
    result = run(runner, {package});
    QCOMPARE(result.exitCode, 1);
    const Line last = linesOf(result.outText()).last();
    QCOMPARE(last.mark, QStringLiteral("✗"));
    QVERIFY(last.text.contains(caFile));
    QVERIFY(last.text.contains(QStringLiteral("VANTROVE_CA_FILE")));
}

QTEST_GUILESS_MAIN(TestDoctor)
#include "tst_doctor.moc"
