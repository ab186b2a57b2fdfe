// The vantrove-fakegoogle program as the demo starts it: a child process on 127.0.0.1, driven
// over HTTP like a browser and like the application would.

#include "aabbuilder.h"
#include "aabinspector.h"
#include "releasesignature.h"
#include "releasesigner.h"
#include "updater.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <memory>

namespace {

constexpr int patience = 20000; // ms
const QString clientId =
    QStringLiteral("123456789012-vantrovedemo00000000000000000000.apps.googleusercontent.com");
const QString clientSecret = QStringLiteral("GOCSPX-vantrove-demo-local-secret01");
const QString redirectUri = QStringLiteral("http://127.0.0.1:1");
const QByteArray verifier = "a-verifier-of-the-test-that-is-long-enough-for-pkce-0123456789";

struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray location;
    QByteArray contentType;

    [[nodiscard]] QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    [[nodiscard]] QString googleMessage() const {
        return json()
            .value(QStringLiteral("error"))
            .toObject()
            .value(QStringLiteral("message"))
            .toString();
    }
};

// One vantrove-fakegoogle process, stopped with the object.
class Server {
public:
    explicit Server(const QStringList &arguments) {
        m_process.setProgram(QStringLiteral(VANTROVE_FAKEGOOGLE));
        m_process.setArguments(arguments);
        m_process.start();
        if (!m_process.waitForStarted(patience))
            return;
        QByteArray line;
        QDeadlineTimer deadline(patience);
        while (!line.contains('\n') && !deadline.hasExpired() &&
               m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            line += m_process.readAllStandardOutput();
        }
        m_address = QString::fromUtf8(line).trimmed();
    }
    ~Server() {
        m_process.kill();
        m_process.waitForFinished(patience);
    }

    [[nodiscard]] QString address() const { return m_address; }
    [[nodiscard]] QUrl url(const QString &path) const { return QUrl(m_address + path); }

    Answer fetch(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
                 const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method, body));
        if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, patience))
            return {};
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply->readAll(), reply->rawHeader("Location"), reply->rawHeader("Content-Type")};
    }

    // The authorization address the application would open.
    [[nodiscard]] QUrl authorization(const QString &client = clientId) const {
        QUrl url = this->url(QStringLiteral("/o/oauth2/auth"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
        query.addQueryItem(QStringLiteral("client_id"), client);
        query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
        query.addQueryItem(QStringLiteral("scope"), QStringLiteral("openid%20email"));
        query.addQueryItem(
            QStringLiteral("code_challenge"),
            QString::fromLatin1(
                QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
        query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        query.addQueryItem(QStringLiteral("state"), QStringLiteral("state-42"));
        url.setQuery(query);
        return url;
    }

    // Exchanges the code of a redirect for tokens.
    Answer exchange(const QByteArray &location, const QByteArray &codeVerifier = verifier) {
        const QUrlQuery redirect(QUrl::fromEncoded(location));
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("code"),
                          redirect.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded));
        form.addQueryItem(QStringLiteral("client_id"), clientId);
        form.addQueryItem(QStringLiteral("client_secret"), clientSecret);
        form.addQueryItem(QStringLiteral("code_verifier"), QString::fromLatin1(codeVerifier));
        form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
        form.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
        return fetch("POST", url(QStringLiteral("/token")), form.query(QUrl::FullyEncoded).toUtf8(),
                     {{"Content-Type", "application/x-www-form-urlencoded"}});
    }

    // Signs in without a page (the server runs with --auto-approve); returns an access token.
    QByteArray signIn() {
        const Answer redirect = fetch("GET", authorization());
        if (redirect.status != 302)
            return {};
        return exchange(redirect.location)
            .json()
            .value(QStringLiteral("access_token"))
            .toString()
            .toUtf8();
    }

    // Opens an edit and uploads the bundle into it.
    Answer upload(const QByteArray &token, const QString &package, const QByteArray &bundle) {
        const QList<QPair<QByteArray, QByteArray>> bearer{{"Authorization", "Bearer " + token}};
        const Answer edit = fetch(
            "POST", url(QStringLiteral("/androidpublisher/v3/applications/%1/edits").arg(package)),
            {}, bearer);
        if (edit.status != 200)
            return edit;
        const QString id = edit.json().value(QStringLiteral("id")).toString();
        return fetch(
            "POST",
            url(QStringLiteral(
                    "/upload/androidpublisher/v3/applications/%1/edits/%2/bundles?uploadType=media")
                    .arg(package, id)),
            bundle,
            {{"Authorization", "Bearer " + token}, {"Content-Type", "application/octet-stream"}});
    }

private:
    QProcess m_process;
    QString m_address;
    QNetworkAccessManager m_network;
};

QByteArray bundleBytes(const QString &folder, const QString &package, qint64 versionCode) {
    QFile file(
        AabBuilder::writeBundle(folder + QStringLiteral("/%1-%2.aab").arg(package).arg(versionCode),
                                package, versionCode, QStringLiteral("1.0")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFakeGoogle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printsItsAddressAndOffersRunningVersion();
    void feedOffersGivenArchive();
    void servesHttpsWithAuthorityItWrites_data();
    void servesHttpsWithAuthorityItWrites();
    void consentPageSendsBrowserBack_data();
    void consentPageSendsBrowserBack();
    void refusesUnknownClientOnItsPage();
    void playReadsVersionCodeFromBundle();
    void playSharesBundlesInternally();
    void failingStepAnswersHtmlPage();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void writesSampleBundles();

private:
    QTemporaryDir m_folder;
};

void TestFakeGoogle::printsItsAddressAndOffersRunningVersion() {
    Server server({});
    QVERIFY2(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:[0-9]+$"))
                 .match(server.address())
                 .hasMatch(),
             qPrintable(server.address()));
    const Answer feed = server.fetch("GET", server.url(QStringLiteral("/latest.json")));
    QCOMPARE(feed.status, 200);
    QCOMPARE(feed.json().value(QStringLiteral("version")).toString(),
             QStringLiteral(VANTROVE_VERSION));
    const QString archive = feed.json().value(QStringLiteral("url")).toString();
    QCOMPARE(archive, server.address() + QStringLiteral("/Vantrove-" VANTROVE_VERSION ".zip"));
    QVERIFY(!feed.json().contains(QStringLiteral("sha256")));
    QCOMPARE(server.fetch("GET", QUrl(archive)).status, 404);
}

void TestFakeGoogle::feedOffersGivenArchive() {
    const QString path = m_folder.filePath(QStringLiteral("Vantrove.zip"));
    QVERIFY(
        AabBuilder::writeZip(path, {{QStringLiteral("Vantrove.app/bin/vantrove"), "#!/bin/sh\n"}}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    const QString key = m_folder.filePath(QStringLiteral("release-key.pem"));
    const ReleaseSigner signer;
    QFile keyFile(key);
    QVERIFY(keyFile.open(QIODevice::WriteOnly));
    keyFile.write(signer.privateKeyPem());
    keyFile.close();

    Server server({QStringLiteral("--feed-version"), QStringLiteral("9.9"),
                   QStringLiteral("--feed-archive"), path, QStringLiteral("--signing-key"), key});
    const QJsonObject offer =
        server.fetch("GET", server.url(QStringLiteral("/latest.json"))).json();
    QCOMPARE(offer.value(QStringLiteral("version")).toString(), QStringLiteral("9.9"));
    QCOMPARE(
        offer.value(QStringLiteral("sha256")).toString(),
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    const Answer archive = server.fetch("GET", QUrl(offer.value(QStringLiteral("url")).toString()));
    QCOMPARE(archive.status, 200);
    QCOMPARE(archive.body, bytes);
    // Signed as a release is: the application's own check accepts it for this version only.
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    const QString signature = offer.value(QStringLiteral("signature")).toString();
    Updater::verifyRelease(QStringLiteral("9.9"), digest, signature, signer.publicKeyBase64());
    QVERIFY_THROWS_EXCEPTION(
        Updater::UpdaterError,
        Updater::verifyRelease(QStringLiteral("9.8"), digest, signature, signer.publicKeyBase64()));
}

// curl's exit status and standard output for a GET, trusting the authority if one is given.
QPair<int, QByteArray> curlGet(const QString &url, const QString &authority) {
    QStringList arguments{QStringLiteral("-sS"), url};
    if (!authority.isEmpty())
        arguments << QStringLiteral("--cacert") << authority;
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(patience))
        return {-1, {}};
    return {curl.exitCode(), curl.readAllStandardOutput()};
}

void TestFakeGoogle::servesHttpsWithAuthorityItWrites_data() {
    QTest::addColumn<QString>("flaw");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("sound certificate") << QString() << true;
    QTest::newRow("expired") << QStringLiteral("expired") << false;
    QTest::newRow("self-signed") << QStringLiteral("self-signed") << false;
    QTest::newRow("wrong name") << QStringLiteral("wrong-name") << false;
}

// --tls writes the authority a client needs; only the sound certificate passes with it, and
// none without it.
void TestFakeGoogle::servesHttpsWithAuthorityItWrites() {
    QFETCH(QString, flaw);
    QFETCH(bool, trusted);
    const QString folder = m_folder.filePath(QStringLiteral("tls-") + QTest::currentDataTag());
    QStringList arguments{QStringLiteral("--tls"), folder};
    if (!flaw.isEmpty())
        arguments << QStringLiteral("--tls-flaw") << flaw;
    Server server(arguments);
    QVERIFY2(QRegularExpression(QStringLiteral("^https://127\\.0\\.0\\.1:[0-9]+$"))
                 .match(server.address())
                 .hasMatch(),
             qPrintable(server.address()));
    const QString authority = folder + QStringLiteral("/authority.pem");
    QVERIFY(QFileInfo(authority).isFile());
    const QString feed = server.address() + QStringLiteral("/latest.json");

    const auto [status, body] = curlGet(feed, authority);
    if (trusted) {
        QCOMPARE(status, 0);
        QCOMPARE(QJsonDocument::fromJson(body).object().value(QStringLiteral("version")).toString(),
                 QStringLiteral(VANTROVE_VERSION));
    } else {
        QCOMPARE(status, 60); // the peer's certificate was refused
    }
    QCOMPARE(curlGet(feed, QString()).first, 60);
}

void TestFakeGoogle::consentPageSendsBrowserBack_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("granted");
    QTest::newRow("Autoriser") << QStringLiteral("allow") << true;
    QTest::newRow("Refuser") << QStringLiteral("deny") << false;
}

void TestFakeGoogle::consentPageSendsBrowserBack() {
    QFETCH(QString, button);
    QFETCH(bool, granted);
    Server server({QStringLiteral("--email"), QStringLiteral("alice@example.org")});
    const Answer page = server.fetch("GET", server.authorization());
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    const QString html = QString::fromUtf8(page.body);
    QVERIFY(html.contains(QStringLiteral(">Autoriser<")));
    QVERIFY(html.contains(QStringLiteral(">Refuser<")));
    QVERIFY(html.contains(QStringLiteral("alice@example.org")));

    // Submits the form as a browser does: its action, its hidden field, the button pressed.
    const auto action =
        QRegularExpression(QStringLiteral("<form method=\"get\" action=\"([^\"]+)\">")).match(html);
    const auto hidden =
        QRegularExpression(
            QStringLiteral("<input type=\"hidden\" name=\"([^\"]+)\" value=\"([^\"]*)\">"))
            .match(html);
    QVERIFY(action.hasMatch() && hidden.hasMatch());
    QString value = hidden.captured(2);
    value.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    QUrl submit = server.url(action.captured(1));
    QUrlQuery form;
    form.addQueryItem(hidden.captured(1), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    form.addQueryItem(QStringLiteral("decision"), button);
    submit.setQuery(form);
    const Answer answer = server.fetch("GET", submit);

    QCOMPARE(answer.status, 302);
    const QUrl back = QUrl::fromEncoded(answer.location);
    QCOMPARE(back.adjusted(QUrl::RemoveQuery), QUrl(redirectUri));
    const QUrlQuery query(back);
    QCOMPARE(query.queryItemValue(QStringLiteral("state")), QStringLiteral("state-42"));
    if (!granted) {
        QCOMPARE(query.queryItemValue(QStringLiteral("error")), QStringLiteral("access_denied"));
        QVERIFY(!query.hasQueryItem(QStringLiteral("code")));
        return;
    }
    QVERIFY(!query.hasQueryItem(QStringLiteral("error")));
    const Answer tokens = server.exchange(answer.location);
    QCOMPARE(tokens.status, 200);
    QVERIFY(!tokens.json().value(QStringLiteral("refresh_token")).toString().isEmpty());
    const QByteArray access =
        tokens.json().value(QStringLiteral("access_token")).toString().toUtf8();
    const Answer me = server.fetch("GET", server.url(QStringLiteral("/v1/userinfo")), {},
                                   {{"Authorization", "Bearer " + access}});
    QCOMPARE(me.json().value(QStringLiteral("email")).toString(),
             QStringLiteral("alice@example.org"));
}

void TestFakeGoogle::refusesUnknownClientOnItsPage() {
    Server server({QStringLiteral("--auto-approve")});
    const Answer refused =
        server.fetch("GET", server.authorization(QStringLiteral("someone-else")));
    QCOMPARE(refused.status, 400);
    QVERIFY(refused.location.isEmpty());

    // The right client with the wrong verifier gets no tokens.
    const Answer redirect = server.fetch("GET", server.authorization());
    QCOMPARE(redirect.status, 302);
    const Answer tokens =
        server.exchange(redirect.location, "not-the-verifier-0123456789012345678901234567");
    QCOMPARE(tokens.status, 400);
    QCOMPARE(tokens.json().value(QStringLiteral("error")).toString(),
             QStringLiteral("invalid_grant"));
}

// Internal app sharing, as the demo's Play answers it: a link per upload, whatever the version
// code, no edit; a bundle it cannot read refused as Google refuses it.
void TestFakeGoogle::playSharesBundlesInternally() {
    Server server({QStringLiteral("--auto-approve"), QStringLiteral("--no-sample-apps"),
                   QStringLiteral("--app"), QStringLiteral("com.acme.app=Acme"),
                   QStringLiteral("--used"), QStringLiteral("com.acme.app=8")});
    const QByteArray token = server.signIn();
    QVERIFY(!token.isEmpty());
    const QString folder = m_folder.filePath(QStringLiteral("share"));
    const auto share = [&server, &token](const QByteArray &bundle) {
        return server.fetch("POST",
                            server.url(QStringLiteral("/upload/androidpublisher/v3/applications/"
                                                      "internalappsharing/com.acme.app/artifacts/"
                                                      "bundle?uploadType=media")),
                            bundle,
                            {{"Authorization", "Bearer " + token},
                             {"Content-Type", "application/octet-stream"}});
    };
    const QByteArray bundle = bundleBytes(folder, QStringLiteral("com.acme.app"), 8);
    const Answer first = share(bundle);
    QCOMPARE(first.status, 200);
    const Answer second = share(bundle);
    QCOMPARE(second.status, 200);
    const QString link = first.json().value(QStringLiteral("downloadUrl")).toString();
    QVERIFY(link.startsWith(QStringLiteral("https://play.google.com/apps/test/")));
    QVERIFY(link != second.json().value(QStringLiteral("downloadUrl")).toString());
    QCOMPARE(first.json().value(QStringLiteral("sha256")).toString().toLatin1(),
             QCryptographicHash::hash(bundle, QCryptographicHash::Sha256).toHex());
    QVERIFY(!first.json().value(QStringLiteral("certificateFingerprint")).toString().isEmpty());

    const Answer garbage = share("not a zip");
    QCOMPARE(garbage.status, 400);
    QCOMPARE(garbage.googleMessage(), QStringLiteral("The Android App Bundle is invalid."));
}

void TestFakeGoogle::playReadsVersionCodeFromBundle() {
    Server server({QStringLiteral("--auto-approve"), QStringLiteral("--no-sample-apps"),
                   QStringLiteral("--app"), QStringLiteral("com.acme.app=Acme à la carte"),
                   QStringLiteral("--used"), QStringLiteral("com.acme.app=8")});
    const QByteArray token = server.signIn();
    QVERIFY(!token.isEmpty());
    const QString folder = m_folder.filePath(QStringLiteral("play"));

    const Answer uploaded = server.upload(token, QStringLiteral("com.acme.app"),
                                          bundleBytes(folder, QStringLiteral("com.acme.app"), 31));
    QCOMPARE(uploaded.status, 200);
    QCOMPARE(uploaded.json().value(QStringLiteral("versionCode")).toInteger(), 31);

    const Answer used = server.upload(token, QStringLiteral("com.acme.app"),
                                      bundleBytes(folder, QStringLiteral("com.acme.app"), 8));
    QCOMPARE(used.status, 403);
    QCOMPARE(used.googleMessage(),
             QStringLiteral("APK specifies a version code that has already been used."));

    const Answer garbage = server.upload(token, QStringLiteral("com.acme.app"), "not a zip");
    QCOMPARE(garbage.status, 400);
    QCOMPARE(garbage.googleMessage(), QStringLiteral("The Android App Bundle is invalid."));

    // The sample apps were left out: only the apps given are known.
    const Answer unknown =
        server.upload(token, QStringLiteral("com.example.demo"),
                      bundleBytes(folder, QStringLiteral("com.example.demo"), 1));
    QCOMPARE(unknown.status, 404);
    QCOMPARE(unknown.googleMessage(), QStringLiteral("Package not found: com.example.demo."));

    const QList<QPair<QByteArray, QByteArray>> bearer{{"Authorization", "Bearer " + token}};
    const Answer edit = server.fetch(
        "POST", server.url(QStringLiteral("/androidpublisher/v3/applications/com.acme.app/edits")),
        {}, bearer);
    const QString id = edit.json().value(QStringLiteral("id")).toString();
    const Answer listings = server.fetch(
        "GET",
        server.url(
            QStringLiteral("/androidpublisher/v3/applications/com.acme.app/edits/%1/listings")
                .arg(id)),
        {}, bearer);
    QCOMPARE(listings.json()
                 .value(QStringLiteral("listings"))
                 .toArray()
                 .first()
                 .toObject()
                 .value(QStringLiteral("title"))
                 .toString(),
             QStringLiteral("Acme à la carte"));

    // A token the server never issued opens nothing.
    const Answer stranger = server.fetch(
        "POST", server.url(QStringLiteral("/androidpublisher/v3/applications/com.acme.app/edits")),
        {}, {{"Authorization", "Bearer ya29.made-up"}});
    QCOMPARE(stranger.status, 401);
}

void TestFakeGoogle::failingStepAnswersHtmlPage() {
    Server server(
        {QStringLiteral("--auto-approve"), QStringLiteral("--fail"), QStringLiteral("upload=503")});
    const QByteArray token = server.signIn();
    const Answer answer = server.upload(token, QStringLiteral("com.example.demo"),
                                        bundleBytes(m_folder.filePath(QStringLiteral("fail")),
                                                    QStringLiteral("com.example.demo"), 3));
    QCOMPARE(answer.status, 503);
    QVERIFY(answer.contentType.startsWith("text/html"));
}

void TestFakeGoogle::refusesBadArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown step") << QStringList{QStringLiteral("--fail"),
                                                 QStringLiteral("publish=500")};
    QTest::newRow("status not a number")
        << QStringList{QStringLiteral("--fail"), QStringLiteral("upload=oops")};
    QTest::newRow("app without title")
        << QStringList{QStringLiteral("--app"), QStringLiteral("com.acme.app")};
    QTest::newRow("version code not a number")
        << QStringList{QStringLiteral("--used"), QStringLiteral("com.acme.app=x")};
    QTest::newRow("stray argument") << QStringList{QStringLiteral("extra")};
    QTest::newRow("flaw without TLS")
        << QStringList{QStringLiteral("--tls-flaw"), QStringLiteral("expired")};
    QTest::newRow("unknown flaw") << QStringList{QStringLiteral("--tls"), QStringLiteral("x"),
                                                 QStringLiteral("--tls-flaw"),
                                                 QStringLiteral("stale")};
    QTest::newRow("unknown step to drip")
        << QStringList{QStringLiteral("--drip"), QStringLiteral("publish")};
}

void TestFakeGoogle::refusesBadArguments() {
    QFETCH(QStringList, arguments);
    QProcess process;
    process.start(QStringLiteral(VANTROVE_FAKEGOOGLE), arguments);
    QVERIFY(process.waitForFinished(patience));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

void TestFakeGoogle::writesSampleBundles() {
    const QString folder = m_folder.filePath(QStringLiteral("samples"));
    QProcess process;
    process.start(QStringLiteral(VANTROVE_FAKEGOOGLE), {QStringLiteral("--write-samples"), folder});
    QVERIFY(process.waitForFinished(patience));
    QCOMPARE(process.exitCode(), 0);
    const QStringList paths = QString::fromUtf8(process.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    struct Expected {
        QString package;
        qint64 versionCode;
        QString versionName;
    };
    const QList<Expected> expected{{QStringLiteral("com.example.demo"), 1, QStringLiteral("1.0")},
                                   {QStringLiteral("com.example.demo"), 2, QStringLiteral("1.1")},
                                   {QStringLiteral("com.example.other"), 7, QStringLiteral("2.0")}};
    QCOMPARE(paths.size(), expected.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QVERIFY(paths[i].startsWith(folder));
        const AABInfo info = AABInspector::inspect(QUrl::fromLocalFile(paths[i]));
        QCOMPARE(info.applicationId, expected[i].package);
        QCOMPARE(info.versionCode, expected[i].versionCode);
        QCOMPARE(info.versionName, expected[i].versionName);
    }
}

QTEST_MAIN(TestFakeGoogle)
#include "tst_fakegoogle.moc"
