// Failures of the network path met by the real command-line program (`vantrove-cli send`,
// `tracks`, `check-update`, and `inspect` for a bundle cut short): each ends with one French line
// that says what happened and what to do, curl's English (or unzip's) only ever as the detail
// after it, and no raw body. curl itself, run on the same address with the same environment, is
// the witness of what the wire did; unzip, of what the file is.
//
// What needs a bound to pass (a proxy that never answers, retries that run out) is met by the
// same code in this process, with short bounds, rather than by waiting out the program's own.
#include "aabbuilder.h"
#include "clirunner.h"
#include "connectproxy.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "http.h"
#include "playpublisher.h"
#include "playpublishererror.h"
#include "storage.h"
#include "storedsecrets.h"
#include "testauthority.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

const QString package = QStringLiteral("com.example.app");
const QString refreshToken = QStringLiteral("1//stored-refresh");
const QByteArray portal = "http://portal.example.net/login?continue=1";

// Every variable curl reads a proxy from, in both cases.
const QStringList proxyVariables{"http_proxy",  "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                 "all_proxy",   "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// curl's own sentences for the failures met here: none may stand alone as the text.
const QStringList curlSentences{
    "Could not resolve", "Couldn't resolve", "Failed to connect", "Couldn't connect",
    "Connection refused", "SSL certificate problem", "timed out", "Received HTTP code",
    "Unsupported proxy", "Operation too slow", "Recv failure"};

enum class Wire {
    playHostUnknown,     // the Play address does not resolve
    playPortClosed,      // nothing listens at the Play address
    playRedirect,        // a step of Play's answers 302 to a portal
    tokenRedirect,       // the token endpoint answers 302
    tokenBusyForADay,    // the token endpoint answers 503, Retry-After: 86400
    uploadBusyForADay,   // opening the upload session answers 503, Retry-After: 86400
    proxyWrongPassword,  // the proxy refuses the credentials given in its address
    proxyNoPassword,     // the proxy asks for credentials none were given for
    proxyUnencodedAt,    // an "@" of the password is written as it is in the proxy's address
    unknownAuthority,    // the token endpoint's certificate comes from an authority not trusted
    feedUnavailable,     // the update feed answers 503
    feedRedirect,        // the update feed answers 302 to a portal
    feedNotFound,        // the update feed answers 404 with a body that reads as a feed
    feedPortClosed,      // nothing listens at the feed's address
};

struct Case {
    Wire wire;
    QString command;        // "send", "tracks" or "check-update"
    FakePlay::Step step{};  // playRedirect, uploadBusyForADay: where
    QStringList says;       // the text begins with the first, and holds the others
    int curlExit = 0;       // what curl exits with on the same address (0: it got an answer)
    int curlStatus = 0;     // and the status it read, when it got one
};

// A port of the loopback that nothing listens on: taken, then given back.
quint16 closedPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// The French text a command ended with: the JSON line's "error" or, for tracks, the line of
// standard error after "Échec : ".
QString failureText(const QString &command, const CliRunner::Result &result) {
    if (command != QLatin1String("tracks"))
        return QJsonDocument::fromJson(result.out).object().value("error").toString();
    const QString prefix = QStringLiteral("Échec : ");
    for (const QString &line : result.errText().split(u'\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

// A proxy that takes connections and never says a word.
class SilentProxy : public QObject {
public:
    bool listen() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                m_held.push_back(socket);
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] int accepted() const { return int(m_held.size()); }

private:
    QTcpServer m_server;
    std::vector<QTcpSocket *> m_held;
};

// Drives a task that may throw to its end in this thread's event loop; what it threw is thrown
// again here (QCoro::waitFor is not told of an exception).
template <typename T> QCoro::Task<void> capture(QCoro::Task<T> task, std::exception_ptr &thrown) {
    try {
        co_await std::move(task);
    } catch (...) {
        thrown = std::current_exception();
    }
}

template <typename T> void await(QCoro::Task<T> task) {
    std::exception_ptr thrown;
    QCoro::waitFor(capture(std::move(task), thrown));
    if (thrown)
        std::rethrow_exception(thrown);
}

} // namespace

Q_DECLARE_METATYPE(Case)

class TestWireFailures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void failureNamesCauseAndAction_data();
    void failureNamesCauseAndAction();
    void truncatedBundleIsNamedOnOneLine_data();
    void truncatedBundleIsNamedOnOneLine();
    void retriesRunOutNamingTheCauseAndTheTimeSpent();
    void silentProxyIsNamedAsTheProxy();
    void proxyCredentialsAreReadAsCurlReadsThem_data();
    void proxyCredentialsAreReadAsCurlReadsThem();
    void fullDiskIsSaidInFrench();

private:
    [[nodiscard]] QProcessEnvironment environment() const;
    // curl on this address with these variables: its exit status and the status it read.
    QPair<int, int> curl(const QString &url, const QProcessEnvironment &variables,
                         const QStringList &extra = {},
                         const QString &output = QStringLiteral("/dev/null"));

    QTemporaryDir m_dir;
    QString m_bundle;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
    std::unique_ptr<TestAuthority> m_authority;
};

void TestWireFailures::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_bundle = AabBuilder::writeBundle(m_dir.filePath("app.aab"), package, 57,
                                       QStringLiteral("1.0"));
    QVERIFY(!m_bundle.isEmpty());
    m_authority = std::make_unique<TestAuthority>();
    QVERIFY(m_authority->isValid());
    QVERIFY2(!QStandardPaths::findExecutable("curl").isEmpty(), "curl is the wire's witness");
}

void TestWireFailures::init() {
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("client-id"),
                                          QStringLiteral("client-secret"));
    m_oauth->addRefreshToken(refreshToken);
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->addApp(package, {{QStringLiteral("fr-FR"), QStringLiteral("Mon appli")}});
    m_play->setVersionCode(57);
    m_play->setExpectedToken(QStringLiteral("ya29.fake-access-1"));
    StoredSecrets::setString(refreshToken, GoogleAuth::instance().refreshAccount);
    QFile::remove(Storage::filePath());
}

QProcessEnvironment TestWireFailures::environment() const {
    QProcessEnvironment env;
    m_oauth->addTo(env);
    env.insert("VANTROVE_PLAY_API_BASE", m_server->url("/androidpublisher/v3").toString());
    env.insert("VANTROVE_PLAY_UPLOAD_BASE",
               m_server->url("/upload/androidpublisher/v3").toString());
    env.insert("VANTROVE_UPDATE_FEED_URL", m_server->url("/latest.json").toString());
    return env;
}

QPair<int, int> TestWireFailures::curl(const QString &url, const QProcessEnvironment &variables,
                                       const QStringList &extra, const QString &output) {
    CliRunner runner(CliRunner::Home::test);
    for (const QString &name : proxyVariables)
        runner.removeVariable(name);
    QStringList arguments{"-s", "-o", output, "-w", "%{http_code}", "--max-time", "20"};
    arguments += extra;
    arguments.append(url);
    const CliRunner::Result ran =
        runner.run(QStandardPaths::findExecutable("curl"), arguments, variables);
    return {ran.exitCode, ran.outText().toInt()};
}

void TestWireFailures::failureNamesCauseAndAction_data() {
    using Step = FakePlay::Step;
    QTest::addColumn<Case>("wire");
    const QString redirect = QStringLiteral(
        "Google Play a répondu par une redirection vers portal.example.net, refusée : un proxy ou "
        "un portail captif intercepte peut-être les échanges.");

    QTest::newRow("Play's host does not resolve")
        << Case{Wire::playHostUnknown, "send", {}, {"Adresse play.vantrove.invalid introuvable : "
                                                    "vérifie la connexion Internet."}, 6};
    QTest::newRow("nothing listens at Play's address")
        << Case{Wire::playPortClosed, "send", {}, {"Connexion refusée par 127.0.0.1 : "}, 7};
    QTest::newRow("tracks: Play's host does not resolve")
        << Case{Wire::playHostUnknown, "tracks", {}, {"Adresse play.vantrove.invalid introuvable"},
                6};
    for (const auto &[name, step] :
         {std::pair{"creating the edit", Step::insertEdit},
          std::pair{"opening the upload", Step::upload}, std::pair{"an upload's chunk", Step::uploadChunk},
          std::pair{"the track", Step::assignTrack}, std::pair{"the commit", Step::commit}}) {
        QTest::newRow(qPrintable(QStringLiteral("redirect at %1").arg(QLatin1String(name))))
            << Case{Wire::playRedirect, "send", step, {redirect}, 0, 302};
    }
    QTest::newRow("tracks: redirect reading the tracks")
        << Case{Wire::playRedirect, "tracks", Step::insertEdit, {redirect}, 0, 302};
    QTest::newRow("redirect from the token endpoint")
        << Case{Wire::tokenRedirect, "send", {},
                {"Le serveur de connexion de Google a répondu par une redirection vers "
                 "portal.example.net, refusée : un proxy ou un portail captif"},
                0, 302};
    QTest::newRow("token endpoint busy for a day")
        << Case{Wire::tokenBusyForADay, "send", {},
                {"Le serveur de connexion de Google demande d'attendre environ 24 h"}, 0, 503};
    QTest::newRow("upload session busy for a day")
        << Case{Wire::uploadBusyForADay, "send", Step::upload,
                {"Google Play demande d'attendre environ 24 h"}, 0, 503};
    QTest::newRow("proxy refuses the password given")
        << Case{Wire::proxyWrongPassword, "send", {},
                {"Le proxy 127.0.0.1:", "refuse le nom ou le mot de passe donné (407)"}, 0, 407};
    QTest::newRow("proxy asks for a password none was given for")
        << Case{Wire::proxyNoPassword, "send", {}, {"Le proxy demande un identifiant (407)"}, 0,
                407};
    QTest::newRow("an @ of the proxy's password not encoded")
        << Case{Wire::proxyUnencodedAt, "send", {},
                {"L'identifiant du proxy contient un « @ » non encodé : écris-le %40", "p%40ss"},
                5};
    QTest::newRow("token endpoint's authority unknown")
        << Case{Wire::unknownAuthority, "send", {},
                {"Certificat de 127.0.0.1 refusé (autorité de certification inconnue)",
                 "update-ca-certificates", "VANTROVE_CA_FILE"},
                60};
    QTest::newRow("feed unavailable")
        << Case{Wire::feedUnavailable, "check-update", {},
                {"Le serveur des mises à jour est indisponible (HTTP 503) : réessaie plus tard."},
                0, 503};
    QTest::newRow("feed redirected")
        << Case{Wire::feedRedirect, "check-update", {},
                {"Le serveur des mises à jour a répondu par une redirection vers "
                 "portal.example.net (HTTP 302), refusée"},
                0, 302};
    QTest::newRow("feed not found, whatever its body")
        << Case{Wire::feedNotFound, "check-update", {},
                {"Le serveur des mises à jour refuse la demande du flux (HTTP 404)"}, 0, 404};
    QTest::newRow("nothing listens at the feed's address")
        << Case{Wire::feedPortClosed, "check-update", {}, {"Connexion refusée par 127.0.0.1"}, 7};
}

void TestWireFailures::failureNamesCauseAndAction() {
    QFETCH(Case, wire);
    QProcessEnvironment env = environment();
    QString probe = m_server->url("/androidpublisher/v3/applications/" + package + "/edits")
                        .toString(); // the address curl is asked, as the program first meets it
    QStringList curlExtra;
    ConnectProxy proxy;
    std::unique_ptr<FakeServer> tls;
    const auto portalAnswer = [] {
        FakeResponse answer;
        answer.status = 302;
        answer.headers.append(qMakePair(QByteArray("Location"), portal));
        answer.body = "<html><body>Connecte-toi au Wi-Fi</body></html>";
        return answer;
    };
    const auto busyForADay = [] {
        FakeResponse answer;
        answer.status = 503;
        answer.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("86400")));
        answer.body = "<html><body>Service Unavailable</body></html>";
        return answer;
    };

    switch (wire.wire) {
    case Wire::playHostUnknown:
        env.insert("VANTROVE_PLAY_API_BASE", "http://play.vantrove.invalid/androidpublisher/v3");
        probe = "http://play.vantrove.invalid/androidpublisher/v3";
        break;
    case Wire::playPortClosed: {
        const QString base = QStringLiteral("http://127.0.0.1:%1/androidpublisher/v3").arg(closedPort());
        env.insert("VANTROVE_PLAY_API_BASE", base);
        probe = base;
        break;
    }
    case Wire::playRedirect:
        m_play->setOverride(wire.step, portalAnswer());
        probe = m_server->url("/probe").toString();
        m_server->route("GET", "/probe", [portalAnswer](const FakeRequest &) { return portalAnswer(); });
        break;
    case Wire::tokenRedirect:
        m_server->route("POST", "/moved-token",
                        [portalAnswer](const FakeRequest &) { return portalAnswer(); });
        env.insert("VANTROVE_GOOGLE_TOKEN_URL", m_server->url("/moved-token").toString());
        probe = m_server->url("/moved-token").toString();
        curlExtra = {"-d", "grant_type=refresh_token"};
        break;
    case Wire::tokenBusyForADay:
        m_server->route("POST", "/busy-token",
                        [busyForADay](const FakeRequest &) { return busyForADay(); });
        env.insert("VANTROVE_GOOGLE_TOKEN_URL", m_server->url("/busy-token").toString());
        probe = m_server->url("/busy-token").toString();
        curlExtra = {"-d", "grant_type=refresh_token"};
        break;
    case Wire::uploadBusyForADay:
        m_play->setOverride(wire.step, busyForADay());
        m_server->route("GET", "/probe", [busyForADay](const FakeRequest &) { return busyForADay(); });
        probe = m_server->url("/probe").toString();
        break;
    case Wire::proxyWrongPassword:
    case Wire::proxyNoPassword:
    case Wire::proxyUnencodedAt: {
        QVERIFY(proxy.listen());
        proxy.requireCredentials("ci", "p@ss");
        const quint16 port = proxy.url().port();
        const QString address =
            wire.wire == Wire::proxyWrongPassword ? QStringLiteral("http://ci:wrong@127.0.0.1:%1")
            : wire.wire == Wire::proxyNoPassword  ? QStringLiteral("http://127.0.0.1:%1")
                                                  : QStringLiteral("http://ci:p@ss@127.0.0.1:%1");
        env.insert("http_proxy", address.arg(port));
        break;
    }
    case Wire::unknownAuthority: {
        tls = std::make_unique<FakeServer>();
        const TestAuthority::Issued issued = m_authority->issue();
        QVERIFY(!issued.certificatePath.isEmpty());
        tls->useTls(issued.certificatePath, issued.keyPath);
        QVERIFY(tls->listen());
        QUrl token = tls->url("/token");
        token.setScheme("https");
        env.insert("VANTROVE_GOOGLE_TOKEN_URL", token.toString());
        probe = token.toString();
        break;
    }
    case Wire::feedUnavailable:
        m_server->route("GET", "/latest.json",
                        [busyForADay](const FakeRequest &) { return busyForADay(); });
        probe = m_server->url("/latest.json").toString();
        break;
    case Wire::feedRedirect:
        m_server->route("GET", "/latest.json",
                        [portalAnswer](const FakeRequest &) { return portalAnswer(); });
        probe = m_server->url("/latest.json").toString();
        break;
    case Wire::feedNotFound:
        m_server->route("GET", "/latest.json", [](const FakeRequest &) {
            FakeResponse answer;
            answer.status = 404;
            answer.body = R"({"version": "99.0", "url": "https://example.net/v.zip"})";
            return answer;
        });
        probe = m_server->url("/latest.json").toString();
        break;
    case Wire::feedPortClosed: {
        const QString feed = QStringLiteral("http://127.0.0.1:%1/latest.json").arg(closedPort());
        env.insert("VANTROVE_UPDATE_FEED_URL", feed);
        probe = feed;
        break;
    }
    }

    // The witness first: curl meets the same thing on the same address.
    const QPair<int, int> witnessed = curl(probe, env, curlExtra);
    QCOMPARE(witnessed.first, wire.curlExit);
    if (wire.curlStatus != 0)
        QCOMPARE(witnessed.second, wire.curlStatus);

    CliRunner runner(CliRunner::Home::test);
    for (const QString &name : proxyVariables)
        runner.removeVariable(name);
    QStringList arguments{wire.command};
    if (wire.command == QLatin1String("send"))
        arguments += {m_bundle, "--track", "internal"};
    else if (wire.command == QLatin1String("tracks"))
        arguments += {package};
    QElapsedTimer clock;
    clock.start();
    const CliRunner::Result result = runner.cli(arguments, env);
    QCOMPARE(result.exitCode, 1);
    const QString text = failureText(wire.command, result);

    QVERIFY2(text.startsWith(wire.says.first()), qPrintable(text));
    for (const QString &piece : wire.says)
        QVERIFY2(text.contains(piece), qPrintable(text));
    QVERIFY2(!text.contains(u'\n'), qPrintable(text));
    for (const QString &sentence : curlSentences)
        QVERIFY2(!result.errText().contains(sentence) && !text.contains(sentence),
                 qPrintable(result.errText()));
    for (const char *raw : {"<", "{", "html", "Service Unavailable", "Wi-Fi"})
        QVERIFY2(!result.errText().contains(QLatin1String(raw)) &&
                     !text.contains(QLatin1String(raw)),
                 qPrintable(result.errText()));
    // A failure at Play's leaves the row with that text; one before (the token) leaves none.
    const bool atPlay = wire.wire == Wire::playHostUnknown || wire.wire == Wire::playPortClosed ||
                        wire.wire == Wire::playRedirect || wire.wire == Wire::uploadBusyForADay;
    if (wire.command == QLatin1String("send") && atPlay) {
        const QList<BuildItem> history = Storage::read();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().detail, std::optional(text));
        QCOMPARE(m_play->openEdits(), 0);
    }
    // Nothing asked to wait beyond the bound is waited for: the answer ends the command.
    if (wire.wire == Wire::tokenBusyForADay || wire.wire == Wire::uploadBusyForADay)
        QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
    if (wire.wire == Wire::proxyWrongPassword || wire.wire == Wire::proxyNoPassword)
        QVERIFY(!proxy.requested().isEmpty());
}

// A bundle cut short, as a copy or a download that stopped: unzip finds no directory. Both fronts
// of `inspect` (the static one, and the Qt one behind --details) say so on one line.
void TestWireFailures::truncatedBundleIsNamedOnOneLine_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("inspect") << QStringList();
    QTest::newRow("inspect --details") << QStringList{"--details"};
}

void TestWireFailures::truncatedBundleIsNamedOnOneLine() {
    QFETCH(QStringList, options);
    QFile whole(m_bundle);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = m_dir.filePath("cut.aab");
    QFile half(cut);
    QVERIFY(half.open(QIODevice::WriteOnly));
    half.write(bytes.left(bytes.size() / 2));
    half.close();

    // The witness: unzip itself finds no zip directory in it (its status 9).
    QProcess unzip;
    unzip.start("/usr/bin/unzip", {"-l", cut});
    QVERIFY(unzip.waitForFinished(30000));
    QCOMPARE(unzip.exitCode(), 9);
    const QString unzipSays = QString::fromUtf8(unzip.readAllStandardOutput() +
                                                unzip.readAllStandardError())
                                  .simplified();
    QVERIFY(!unzipSays.isEmpty());

    CliRunner runner(CliRunner::Home::test);
    QStringList arguments{"inspect"};
    arguments += options;
    arguments.append(cut);
    const CliRunner::Result result = runner.cli(arguments);
    QCOMPARE(result.exitCode, 1);
    const QString error = QJsonDocument::fromJson(result.out).object().value("error").toString();
    QVERIFY2(error.startsWith(QStringLiteral(
                 "Décompression impossible (ce fichier n'est pas une archive zip complète, "
                 "copie-le ou télécharge-le à nouveau ; unzip : ")),
             qPrintable(result.outText()));
    QVERIFY2(error.endsWith(u')'), qPrintable(error));
    QVERIFY2(!error.contains(u'\n'), qPrintable(error));
    // unzip's own words, as one line, are the detail: its first sentence is there.
    QVERIFY2(error.contains(QStringLiteral("End-of-central-directory signature not found.")),
             qPrintable(error));
    QVERIFY2(unzipSays.contains(QStringLiteral("End-of-central-directory signature not found.")),
             qPrintable(unzipSays));
}

// Passing failures that never heal: once the bound has passed, the text names the last cause and
// the time really spent, not the bound's nominal figure.
void TestWireFailures::retriesRunOutNamingTheCauseAndTheTimeSpent() {
    PlayPublisher publisher(QStringLiteral("ya29.token"));
    publisher.uploadBase = QStringLiteral("http://upload.vantrove.invalid/upload/androidpublisher/v3");
    // Waits of 1 to 2 s against a bound of 2.1 s: the retries nearly always end after the
    // second attempt, 1 to 2 s in, well short of the bound's 3 s rounded up.
    publisher.retry = RetryPolicy{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000),
                                  std::chrono::milliseconds(2100)};
    QElapsedTimer clock;
    clock.start();
    QString text;
    try {
        await(publisher.uploadBundle(QUrl::fromLocalFile(m_bundle), package, "edit-1", {}));
        QFAIL("the upload cannot have reached an address that does not resolve");
    } catch (const PlayPublisherError &e) {
        QCOMPARE(e.kind(), PlayPublisherError::Kind::connectionLost);
        text = e.description();
        QVERIFY2(!e.googleMessage().isEmpty(), "curl's words are kept beside");
    }
    const qint64 spent = clock.elapsed();
    QVERIFY2(text.startsWith(QStringLiteral("Connexion à Google Play perdue : l'adresse "
                                            "upload.vantrove.invalid ne se résout pas (DNS) ; "
                                            "réessayé pendant ")),
             qPrintable(text));
    // The figure is the time the retries took, rounded up to the second, never the bound's.
    const QString figure = QStringLiteral("pendant %1 s sans succès").arg((spent + 999) / 1000);
    const QString figureBefore = QStringLiteral("pendant %1 s sans succès").arg(spent / 1000);
    QVERIFY2(text.contains(figure) || text.contains(figureBefore), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("puis renvoie.")), qPrintable(text));

    // curl meets the same name the same way.
    const QPair<int, int> witnessed = curl(publisher.uploadBase, QProcessEnvironment());
    QCOMPARE(witnessed.first, 6);
}

// A proxy that takes the connection and never answers the CONNECT: the silence is the proxy's,
// and the text says so rather than blame Google's host.
void TestWireFailures::silentProxyIsNamedAsTheProxy() {
    SilentProxy proxy;
    QVERIFY(proxy.listen());
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(proxy.port());
    qputenv("https_proxy", address.toUtf8());
    const auto unset = qScopeGuard([] { qunsetenv("https_proxy"); });

    Http::Request request = Http::makeRequest(QUrl("https://play.vantrove.invalid/x"), 1);
    request.totalTimeoutSeconds = 5;
    QString text;
    QString cause;
    try {
        await(Http::data(request));
        QFAIL("a silent proxy gives no answer");
    } catch (const Http::TransportError &e) {
        text = e.description();
        cause = e.cause();
        QCOMPARE(e.kind(), Http::TransportError::Kind::timedOut);
    }
    QCOMPARE(proxy.accepted(), 1);
    QVERIFY2(text.startsWith(QStringLiteral("Le proxy 127.0.0.1:%1 accepte la connexion mais ne "
                                            "répond pas : vérifie https_proxy")
                                 .arg(proxy.port())),
             qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("play.vantrove.invalid")), qPrintable(text));
    QCOMPARE(cause, QStringLiteral("le proxy 127.0.0.1:%1 ne répond pas").arg(proxy.port()));

    // curl through the same proxy waits as well and times out (28), with no tunnel made.
    QProcessEnvironment variables;
    variables.insert("https_proxy", address);
    const QPair<int, int> witnessed =
        curl("https://play.vantrove.invalid/x", variables, {"--max-time", "1"});
    QCOMPARE(witnessed.first, 28);
    QCOMPARE(witnessed.second, 0);
}

// Which characters of a proxy's credentials are refused as unencoded: curl is asked first whether
// it reads the address at all (exit 5, "unsupported proxy syntax", when it does not).
void TestWireFailures::proxyCredentialsAreReadAsCurlReadsThem_data() {
    QTest::addColumn<QByteArray>("credentials");
    QTest::addColumn<QString>("named"); // the character named, empty when all is well written
    QTest::addColumn<bool>("curlReadsIt");
    QTest::newRow("@ unencoded") << QByteArray("ci:p@ss") << "« @ » non encodé : écris-le %40"
                                 << false;
    QTest::newRow("@ encoded") << QByteArray("ci:p%40ss") << QString() << true;
    QTest::newRow("% alone") << QByteArray("ci:100%") << "« % » non encodé : écris-le %25" << true;
    QTest::newRow("# unencoded") << QByteArray("ci:a#b") << "« # » non encodé : écris-le %23"
                                 << false;
}

void TestWireFailures::proxyCredentialsAreReadAsCurlReadsThem() {
    QFETCH(QByteArray, credentials);
    QFETCH(QString, named);
    QFETCH(bool, curlReadsIt);
    ConnectProxy proxy;
    QVERIFY(proxy.listen());
    proxy.requireCredentials("ci", "something else");
    const QByteArray address = "http://" + credentials + "@127.0.0.1:" +
                               QByteArray::number(proxy.url().port());

    QProcessEnvironment variables;
    variables.insert("http_proxy", QString::fromLatin1(address));
    const QPair<int, int> witnessed = curl(m_server->url("/x").toString(), variables);
    QCOMPARE(witnessed.first != 5, curlReadsIt);

    qputenv("http_proxy", address);
    const auto unset = qScopeGuard([] { qunsetenv("http_proxy"); });
    QString text;
    try {
        await(Http::data(Http::makeRequest(m_server->url("/x"), 10)));
        QFAIL("the proxy takes no credentials but its own");
    } catch (const Http::TransportError &e) {
        text = e.description();
        QVERIFY(e.isFinal());
    }
    if (named.isEmpty())
        QVERIFY2(text.startsWith(QStringLiteral("Le proxy 127.0.0.1:")) &&
                     text.contains(QStringLiteral("refuse le nom ou le mot de passe donné (407)")),
                 qPrintable(text));
    else
        QVERIFY2(text.startsWith(QStringLiteral("L'identifiant du proxy contient un ") + named),
                 qPrintable(text));
}

// A download onto a full disk: the system's reason in French, not its English words. The file is a
// link to /dev/full, where every write fails for want of space; the failed download removes the
// link, never the device.
void TestWireFailures::fullDiskIsSaidInFrench() {
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        QSKIP("needs /dev/full");
    m_server->route("GET", "/archive.zip", [](const FakeRequest &) {
        return FakeResponse::text(200, "application/zip", QByteArray(256 * 1024, 'z'));
    });
    const QString target = m_dir.filePath("archive.zip");
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), target));

    // The witness: curl cannot write it either (23, a write error).
    const QPair<int, int> witnessed =
        curl(m_server->url("/archive.zip").toString(), QProcessEnvironment(), {}, target);
    QCOMPARE(witnessed.first, 23);

    Http::DownloadOptions options;
    options.filePath = target;
    QString text;
    try {
        await(Http::downloadToFile(m_server->url("/archive.zip"), options));
        QFAIL("nothing can be written to a full disk");
    } catch (const Error &e) {
        text = e.description();
    }
    QCOMPARE(text, QStringLiteral("Écriture de %1 impossible (disque plein)").arg(target));
    QVERIFY(QFileInfo(QStringLiteral("/dev/full")).exists());
}

QTEST_GUILESS_MAIN(TestWireFailures)
#include "tst_wirefailures.moc"
