// The model's OAuth client actions: a sign-in without a client asks the window for the client
// dialog, an imported file or typed client is kept and used by the sign-in (the fake token
// endpoint checks it), refused files leave an error for the dialog, and forgetting the client
// signs out and removes its secret.
#include "appmodel.h"
#include "consentingbrowser.h"
#include "fakeoauth.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "http.h"
#include "oauthclient.h"
#include "settings.h"
#include "startup.h"
#include "storedsecrets.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

const QString clientId = QStringLiteral("271828-vantrove.apps.googleusercontent.com");
const QString clientSecret = QStringLiteral("GOCSPX-model-test-secret");

QByteArray clientFile(const char *kind, const QString &id, const QString &secret) {
    return QJsonDocument(
               QJsonObject{
                   {kind, QJsonObject{{"client_id", id},
                                      {"client_secret", secret},
                                      {"auth_uri", "https://accounts.google.com/o/oauth2/auth"},
                                      {"token_uri", "https://oauth2.googleapis.com/token"}}}})
        .toJson();
}

Updater::InstallTarget noInstall() {
    return {std::nullopt, [] {}};
}

} // namespace

// Plays the user's browser: loads the authorization page and follows its redirect back.
class TestOAuthClientActions : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    ConsentingBrowser m_browser;
    QTemporaryDir m_files;

    QUrl fileUrl(const QString &name, const QByteArray &content) {
        QFile file(m_files.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the fixture");
        file.write(content);
        return QUrl::fromLocalFile(file.fileName());
    }

    static void signInAndWait(AppModel &model) {
        model.account()->signIn();
        QTRY_VERIFY_WITH_TIMEOUT(!model.account()->isAuthenticating(), 20000);
    }

private Q_SLOTS:
    void initTestCase() {
    }

    void init() {
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->listen());
        m_oauth = std::make_unique<FakeOAuth>(*m_server, clientId, clientSecret);
        qunsetenv("VANTROVE_GOOGLE_CLIENT_ID");
        qunsetenv("VANTROVE_GOOGLE_CLIENT_SECRET");
        qputenv("VANTROVE_GOOGLE_AUTH_URL", m_oauth->authUrl().toEncoded());
        qputenv("VANTROVE_GOOGLE_TOKEN_URL", m_oauth->tokenUrl().toEncoded());
        qputenv("VANTROVE_GOOGLE_USERINFO_URL", m_oauth->userinfoUrl().toEncoded());
        // The start-up update check fails at once on a closed port.
        qputenv("VANTROVE_UPDATE_FEED_URL", "http://127.0.0.1:9/latest.json");
        QFile::remove(Settings::oauthClientFile());
        StoredSecrets::remove(OAuthClient::secretAccount);
        StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
        StoredSecrets::remove(GoogleAuth::instance().emailAccount);
        m_browser.opened.clear();
    }

    void cleanup() {
        m_oauth.reset();
        m_server.reset();
    }

    // Pressed before and after the client state was read at start-up: either way the window
    // is asked for the dialog, no browser opens and the message line stays empty.
    void signInWithoutClientAsksForOne() {
        AppModel model(noInstall());
        QSignalSpy requests(model.account(), &AccountController::oauthClientRequested);
        model.start();
        model.account()->signIn();
        QTRY_COMPARE(requests.count(), 1);
        QTRY_VERIFY(model.account()->isAccountKnown());
        QVERIFY(!model.account()->isAuthenticating());
        QVERIFY(!model.account()->hasOAuthClient());
        model.account()->signIn();
        QCOMPARE(requests.count(), 2);
        QVERIFY(!model.account()->isAuthenticating());
        QVERIFY(m_browser.opened.isEmpty());
        QVERIFY(!model.message());
    }

    void importedClientSignsInAndForgettingSignsOut() {
        AppModel model(noInstall());
        startUp(model);
        QSignalSpy saved(model.account(), &AccountController::oauthClientSaved);
        model.account()->importOAuthClient(fileUrl(QStringLiteral("client_secret_271828.json"),
                                        clientFile("installed", clientId, clientSecret)));
        QVERIFY(model.account()->isOAuthClientBusy());
        QTRY_COMPARE(saved.count(), 1);
        QVERIFY(!model.account()->isOAuthClientBusy());
        QCOMPARE(model.account()->oauthClientError(), QString());
        QVERIFY(model.account()->hasOAuthClient());
        QCOMPARE(model.account()->oauthClientId(), clientId);
        QCOMPARE(model.account()->oauthClientSource(), QStringLiteral("imported"));

        signInAndWait(model);
        QVERIFY2(model.account()->isSignedIn(), qPrintable(model.message().value_or(QString())));
        QCOMPARE(m_browser.opened.size(), 1);
        QCOMPARE(QUrlQuery(m_browser.opened.first()).queryItemValue("client_id"), clientId);
        const auto exchange = FakeOAuth::decodeForm(m_oauth->tokenRequests().value(0).body);
        QCOMPARE(exchange.value("client_id"), clientId);
        QCOMPARE(exchange.value("client_secret"), clientSecret);

        model.account()->forgetOAuthClient();
        QVERIFY(!model.account()->isSignedIn());
        QTRY_VERIFY(!model.account()->isOAuthClientBusy());
        QCOMPARE(model.account()->oauthClientError(), QString());
        QVERIFY(!model.account()->hasOAuthClient());
        QCOMPARE(model.account()->oauthClientSource(), QString());
        QVERIFY(!QFile::exists(Settings::oauthClientFile()));
        QVERIFY(!StoredSecrets::get(OAuthClient::secretAccount));
        QVERIFY(!StoredSecrets::get(GoogleAuth::instance().refreshAccount));
        QCOMPARE(saved.count(), 1);
    }

    void refusedFilesLeaveAnErrorAndNoClient_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("says");
        QTest::newRow("web client") << clientFile("web", clientId, clientSecret)
                                    << "est un client OAuth de type « Application Web »";
        QTest::newRow("service-account key")
            << QByteArray(
                   R"({"type":"service_account","client_email":"ci@p.iam.gserviceaccount.com",)"
                   R"("private_key":"x"})")
            << "est une clé de compte de service";
        QTest::newRow("broken JSON")
            << QByteArray("{\"installed\":") << "n'est pas un fichier JSON";
    }

    void refusedFilesLeaveAnErrorAndNoClient() {
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        AppModel model(noInstall());
        startUp(model);
        QSignalSpy saved(model.account(), &AccountController::oauthClientSaved);
        model.account()->importOAuthClient(fileUrl(QStringLiteral("client_secret_bad.json"), content));
        QTRY_VERIFY(!model.account()->isOAuthClientBusy());
        QVERIFY2(model.account()->oauthClientError().startsWith("« client_secret_bad.json » " + says),
                 qPrintable(model.account()->oauthClientError()));
        QCOMPARE(saved.count(), 0);
        QVERIFY(!model.account()->hasOAuthClient());
        QVERIFY(!QFile::exists(Settings::oauthClientFile()));
        QVERIFY(!StoredSecrets::get(OAuthClient::secretAccount));
        // The dialog's next attempt starts clean.
        model.account()->clearOAuthClientError();
        QCOMPARE(model.account()->oauthClientError(), QString());
    }

    // Typed in while the environment names a client: kept, but the environment's is used.
    void environmentWinsOverTypedClient() {
        qputenv("VANTROVE_GOOGLE_CLIENT_ID", "env-client.apps.googleusercontent.com");
        qputenv("VANTROVE_GOOGLE_CLIENT_SECRET", "env-secret");
        AppModel model(noInstall());
        startUp(model);
        QTRY_COMPARE(model.account()->oauthClientSource(), QStringLiteral("environment"));
        QSignalSpy saved(model.account(), &AccountController::oauthClientSaved);
        model.account()->setOAuthClient(QStringLiteral(" ") + clientId, clientSecret + QStringLiteral("\n"));
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(model.account()->oauthClientSource(), QStringLiteral("environment"));
        QCOMPARE(model.account()->oauthClientId(), QStringLiteral("env-client.apps.googleusercontent.com"));
        QCOMPARE(StoredSecrets::get(OAuthClient::secretAccount), clientSecret.toUtf8());

        // The browser is sent with the environment's client (which the fake's page refuses,
        // so the user would never come back: cancelled).
        model.account()->signIn();
        QTRY_COMPARE(m_browser.opened.size(), 1);
        QCOMPARE(QUrlQuery(m_browser.opened.value(0)).queryItemValue("client_id"),
                 QStringLiteral("env-client.apps.googleusercontent.com"));
        model.account()->cancelSignIn();

        qunsetenv("VANTROVE_GOOGLE_CLIENT_ID");
        qunsetenv("VANTROVE_GOOGLE_CLIENT_SECRET");
        AppModel later(noInstall());
        startUp(later);
        QTRY_COMPARE(later.account()->oauthClientSource(), QStringLiteral("imported"));
        signInAndWait(later);
        QVERIFY2(later.account()->isSignedIn(), qPrintable(later.message().value_or(QString())));
    }

    // A sign-in belongs to the client that made it: another client signs out; the same one
    // typed again does not.
    void anotherClientSignsOut() {
        QVERIFY(!QFile::exists(Settings::oauthClientFile()));
        AppModel model(noInstall());
        startUp(model);
        QSignalSpy saved(model.account(), &AccountController::oauthClientSaved);
        model.account()->setOAuthClient(clientId, clientSecret);
        QTRY_COMPARE(saved.count(), 1);
        signInAndWait(model);
        QVERIFY(model.account()->isSignedIn());

        model.account()->setOAuthClient(clientId, clientSecret);
        QTRY_COMPARE(saved.count(), 2);
        QVERIFY(model.account()->isSignedIn());

        model.account()->setOAuthClient(QStringLiteral("other.apps.googleusercontent.com"), "other");
        QTRY_COMPARE(saved.count(), 3);
        QVERIFY(!model.account()->isSignedIn());
        QTRY_VERIFY(!StoredSecrets::get(GoogleAuth::instance().refreshAccount));

        // An empty secret is refused and changes nothing.
        model.account()->setOAuthClient(clientId, QStringLiteral("  "));
        QTRY_VERIFY(!model.account()->isOAuthClientBusy());
        QVERIFY(model.account()->oauthClientError().startsWith("Code secret du client manquant"));
        QCOMPARE(model.account()->oauthClientId(), QStringLiteral("other.apps.googleusercontent.com"));
    }
};

QTEST_MAIN(TestOAuthClientActions)
#include "tst_oauthclientactions.moc"
