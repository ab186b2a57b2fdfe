// `vantrove-cli send` as a whole process, over TLS, against the fake Google as the network meets
// it: a corporate CONNECT proxy named only by https_proxy (with and without its credentials),
// servers whose certificate must be refused, an answer that drips, and HTTP/2 as Google's hosts
// offer it, through nghttpx in front of the fake. The fake speaks HTTPS
// with a test authority that only the sending process trusts, through VANTROVE_CA_FILE.
#include "aabbuilder.h"
#include "clirunner.h"
#include "connectproxy.h"
#include "fakegoogle.h"
#include "http2front.h"
#include "rsakeypair.h"
#include "storage.h"
#include "testauthority.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>


namespace {

const QString package = QStringLiteral("com.example.app");
const QString serviceEmail = QStringLiteral("ci@vantrove-ci.iam.gserviceaccount.com");

struct Run {
    int status = -1;
    QString error; // the JSON line's "error"
    QString err;   // standard error
    qint64 elapsedMs = 0;
};

// Every variable curl reads a proxy from, in both cases.
const QStringList proxyVariables{"http_proxy",  "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                 "all_proxy",   "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

} // namespace

class TestSendWire : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void everyRequestGoesThroughTheProxy_data();
    void everyRequestGoesThroughTheProxy();
    void proxyAskingForCredentialsEndsTheSend();
    void refusedCertificateEndsTheSendAtOnce_data();
    void refusedCertificateEndsTheSendAtOnce();
    void drippingAnswerEndsTheSend();
    void sendsOverHttp2EndSent();

private:
    // A fake Google on TLS with a certificate of this flaw, knowing the service account.
    std::unique_ptr<FakeGoogle> startGoogle(TestAuthority::Flaw flaw = TestAuthority::Flaw::none);
    // vantrove-cli send of a small bundle with the service account, the fake's settings and
    // these variables (no proxy variable otherwise), serving the fake meanwhile.
    Run send(const FakeGoogle &google, const QList<QPair<QString, QString>> &variables = {},
             const QString &bundle = {});

    QTemporaryDir m_dir;
    RsaKeyPair m_pair;
    QString m_keyFile;
    QString m_bundle;
    std::unique_ptr<TestAuthority> m_authority;
};

void TestSendWire::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_pair = RsaKeyPair::generate();
    const QByteArray key = m_pair.serviceAccountKey(serviceEmail);
    QFile keyFile(m_dir.filePath("ci-key.json"));
    QVERIFY(keyFile.open(QIODevice::WriteOnly));
    keyFile.write(key);
    m_keyFile = keyFile.fileName();
    m_bundle = AabBuilder::writeBundle(m_dir.filePath("app-release.aab"), package, 57,
                                       QStringLiteral("1.0"));
    QVERIFY(!m_bundle.isEmpty());
    m_authority = std::make_unique<TestAuthority>();
    QVERIFY(m_authority->isValid());
}

void TestSendWire::init() {
    QFile::remove(Storage::filePath());
}

std::unique_ptr<FakeGoogle> TestSendWire::startGoogle(TestAuthority::Flaw flaw) {
    FakeGoogleOptions options;
    options.apps = {{package, QStringLiteral("Mon appli")}};
    auto google = std::make_unique<FakeGoogle>(options);
    google->oauth().addServiceAccount(serviceEmail, m_pair.publicPem);
    const TestAuthority::Issued issued = m_authority->issue(flaw);
    if (issued.certificatePath.isEmpty())
        return nullptr;
    google->useTls(issued.certificatePath, issued.keyPath);
    if (!google->listen())
        return nullptr;
    return google;
}

Run TestSendWire::send(const FakeGoogle &google, const QList<QPair<QString, QString>> &variables,
                       const QString &bundle) {
    CliRunner runner(CliRunner::Home::test);
    for (const QString &name : proxyVariables)
        runner.removeVariable(name);
    QProcessEnvironment env;
    for (const auto &[name, value] : google.applicationSettings())
        env.insert(name, value);
    env.insert("VANTROVE_CA_FILE", m_authority->certificatePath());
    for (const auto &[name, value] : variables)
        env.insert(name, value);
    // The fake and the proxy answer from this thread's event loop, which turns meanwhile.
    runner.setTimeout(90000);
    const CliRunner::Result ran =
        runner.cli({"send", bundle.isEmpty() ? m_bundle : bundle, "--track", "internal",
                    "--service-account", m_keyFile},
                   env);
    Run result;
    result.elapsedMs = ran.elapsedMs;
    result.status = ran.exitCode;
    result.error = QJsonDocument::fromJson(ran.out).object().value("error").toString();
    result.err = ran.errText();
    return result;
}

// With only https_proxy set, as on a network where the proxy is the only way out: the token,
// the Play requests and the upload all go through the tunnel, none of them direct. Each tunnel
// is one connection at the fake, so as many connections as tunnels means none came direct.
void TestSendWire::everyRequestGoesThroughTheProxy_data() {
    QTest::addColumn<bool>("withCredentials");
    QTest::newRow("open proxy") << false;
    QTest::newRow("credentials in the address") << true;
}

void TestSendWire::everyRequestGoesThroughTheProxy() {
    QFETCH(bool, withCredentials);
    const std::unique_ptr<FakeGoogle> google = startGoogle();
    QVERIFY(google);
    ConnectProxy proxy;
    QVERIFY(proxy.listen());
    QString proxyAddress = proxy.url().toString();
    if (withCredentials) {
        // As a user writes it: the password's "@" and ":" percent-encoded in the address.
        proxy.requireCredentials("ci", "p@ss:word");
        proxyAddress = QStringLiteral("http://ci:p%40ss%3Aword@127.0.0.1:%1").arg(proxy.url().port());
    }

    const Run result = send(*google, {{"https_proxy", proxyAddress}});
    QVERIFY2(result.status == 0, qPrintable(result.err));

    const QList<FakeRequest> requests = google->server().requests();
    QSet<QString> paths;
    QSet<int> connections;
    for (const FakeRequest &request : requests) {
        paths.insert(request.path);
        connections.insert(request.connection);
    }
    QVERIFY(paths.contains("/token"));
    QVERIFY(std::any_of(paths.cbegin(), paths.cend(), [](const QString &path) {
        return path.startsWith("/upload/androidpublisher/v3/applications/" + package);
    }));
    QVERIFY(google->play().edits().value(0).committed);
    QVERIFY(!proxy.requested().isEmpty());
    for (const QByteArray &target : proxy.requested())
        QCOMPARE(target, "127.0.0.1:" + QByteArray::number(google->server().port()));
    QCOMPARE(proxy.tunnels(), connections.size());
    QCOMPARE(proxy.tunnels(), *std::max_element(connections.cbegin(), connections.cend()));
}

void TestSendWire::proxyAskingForCredentialsEndsTheSend() {
    const std::unique_ptr<FakeGoogle> google = startGoogle();
    QVERIFY(google);
    ConnectProxy proxy;
    QVERIFY(proxy.listen());
    proxy.requireCredentials("ci", "secret");

    const Run result = send(*google, {{"https_proxy", proxy.url().toString()}});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.error.startsWith("Le proxy demande un identifiant (407)"),
             qPrintable(result.error));
    QVERIFY(result.err.contains("Échec : " + result.error));
    // Asked once, not retried: credentials do not appear by waiting.
    QCOMPARE(proxy.requested().size(), 1);
    QCOMPARE(proxy.tunnels(), 0);
    QVERIFY(google->server().requests().isEmpty());
}

// A certificate the client must refuse ends the send at once, with the host and the reason,
// before any request is written: never retried as if the network had dropped.
void TestSendWire::refusedCertificateEndsTheSendAtOnce_data() {
    QTest::addColumn<TestAuthority::Flaw>("flaw");
    QTest::addColumn<QString>("reason");
    QTest::newRow("expired") << TestAuthority::Flaw::expired << "certificat expiré";
    QTest::newRow("self-signed") << TestAuthority::Flaw::selfSigned << "certificat auto-signé";
    QTest::newRow("wrong name") << TestAuthority::Flaw::wrongName
                                << "il est établi pour un autre nom que 127.0.0.1";
}

void TestSendWire::refusedCertificateEndsTheSendAtOnce() {
    QFETCH(TestAuthority::Flaw, flaw);
    QFETCH(QString, reason);
    const std::unique_ptr<FakeGoogle> google = startGoogle(flaw);
    QVERIFY(google);

    const Run result = send(*google);
    QCOMPARE(result.status, 1);
    QVERIFY2(result.error.contains(
                 QStringLiteral("Certificat de 127.0.0.1 refusé (%1) : rien n'a été envoyé.")
                     .arg(reason)),
             qPrintable(result.error));
    QVERIFY2(result.elapsedMs < 30000, qPrintable(QString::number(result.elapsedMs)));
    QVERIFY(google->server().requests().isEmpty());
    QVERIFY(google->play().edits().isEmpty());
}

// Play's answer to the new edit arrives at 1 byte a second: under the low-speed bound, whose
// window the test shortens from a minute to 3 seconds, the send ends with a French text.
void TestSendWire::drippingAnswerEndsTheSend() {
    const std::unique_ptr<FakeGoogle> google = startGoogle();
    QVERIFY(google);
    FakeResponse drip = FakeResponse::json(
        200, QJsonObject{{"id", "drip"}, {"padding", QString(4096, QLatin1Char('.'))}});
    drip.throttleBytesPerSecond = 1;
    google->play().setOverride(FakePlay::Step::insertEdit, drip);

    const Run result = send(*google, {{"VANTROVE_LOW_SPEED_TIME", "3"}});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.error.contains("Délai d'attente dépassé : 127.0.0.1 répond trop lentement "
                                   "(moins de 1 Kio/s pendant 3 s)."),
             qPrintable(result.error));
    QVERIFY(result.err.contains("Échec : " + result.error));
    // The answer had begun: the bound is the low speed, not the idle time (120 s).
    QVERIFY2(result.elapsedMs < 60000, qPrintable(QString::number(result.elapsedMs)));
}

// Google's API hosts offer HTTP/2. Through nghttpx (TLS, ALPN h2) in front of the fake, every
// request of a send goes over h2 — the token, the edit created by a POST with an empty body on a
// new connection, the upload, the commit, the reads — and twenty sends in a row all end sent.
// The client's own bounds end a send that hangs (the test's wait is longer than any of them).
void TestSendWire::sendsOverHttp2EndSent() {
    if (!Http2Front::available())
        QSKIP("nghttpx is missing (Debian package nghttp2-proxy)");
    FakeGoogleOptions options;
    options.apps = {{package, QStringLiteral("Mon appli")}};
    FakeGoogle google(options);
    google.oauth().addServiceAccount(serviceEmail, m_pair.publicPem);
    QVERIFY(google.listen());
    const TestAuthority::Issued issued = m_authority->issue();
    QVERIFY(!issued.certificatePath.isEmpty());
    Http2Front front;
    QVERIFY2(front.start(google.server().port(), issued.certificatePath, issued.keyPath),
             qPrintable(front.error()));
    google.server().setPublicOrigin(front.url());

    constexpr int sends = 20;
    for (int i = 0; i < sends; ++i) {
        QFile::remove(Storage::filePath());
        const QString bundle = AabBuilder::writeBundle(
            m_dir.filePath(QStringLiteral("h2-%1.aab").arg(i)), package, 100 + i,
            QStringLiteral("1.%1").arg(i));
        QVERIFY(!bundle.isEmpty());
        const Run result = send(google, {}, bundle);
        QVERIFY2(result.status == 0, qPrintable(QStringLiteral("send %1 of %2: %3 (%4 ms)")
                                                    .arg(i + 1)
                                                    .arg(sends)
                                                    .arg(result.err)
                                                    .arg(result.elapsedMs)));
    }

    const QList<FakePlay::Edit> edits = google.play().edits();
    const auto committed = std::count_if(edits.cbegin(), edits.cend(),
                                         [](const FakePlay::Edit &edit) { return edit.committed; });
    QCOMPARE(committed, sends);
    // nghttpx's own account: every request came over h2, none fell back to HTTP/1.1.
    const QList<Http2Front::Logged> log = front.log();
    QVERIFY(!log.isEmpty());
    int inserts = 0;
    int uploads = 0;
    int tokens = 0;
    for (const Http2Front::Logged &entry : log) {
        QVERIFY2(entry.protocol == "h2", entry.protocol + ' ' + entry.method + ' ' + entry.path);
        if (entry.method == "POST" && entry.path.endsWith("/edits") && entry.status == 200)
            ++inserts;
        if (entry.method == "PUT" && entry.path.startsWith("/upload/") && entry.status == 200)
            ++uploads;
        if (entry.method == "POST" && entry.path == "/token" && entry.status == 200)
            ++tokens;
    }
    // Each send creates its edit and another for the read-back, uploads its bundle once.
    QCOMPARE(inserts, 2 * sends);
    QCOMPARE(uploads, sends);
    QCOMPARE(tokens, sends);
}

QTEST_GUILESS_MAIN(TestSendWire)
#include "tst_sendwire.moc"
