#include "fakeoauth.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "pending.h"
#include "storedsecrets.h"

#include <QCoro/QCoroNetworkReply>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <functional>
#include <memory>

namespace {

const QString clientId =
    QStringLiteral("123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com");
const QString clientSecret = QStringLiteral("GOCSPX-fakeSecretForLocalTests00000");
const char noKeyringChild[] = "VANTROVE_TEST_NO_KEYRING_CHILD";

QString refreshAccount() {
    return GoogleAuth::instance().refreshAccount;
}
QString emailAccount() {
    return GoogleAuth::instance().emailAccount;
}

std::optional<QString> storedText(const QString &account) {
    const std::optional<QByteArray> value = StoredSecrets::get(account);
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(*value);
}

// Replaces one query item of a URL, or removes it when value is nullopt.
QUrl withItem(const QUrl &url, const QString &name, const std::optional<QString> &value) {
    QUrlQuery query(url);
    query.removeAllQueryItems(name);
    if (value)
        query.addQueryItem(name, *value);
    QUrl changed = url;
    changed.setQuery(query);
    return changed;
}

} // namespace

class TestGoogleAuth : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // The user's browser: loads the authorization page, follows its redirect back to the
    // program's loopback address and keeps the page it shows.
    void openUrl(const QUrl &url) {
        m_opened << url;
        browse(url);
    }

private:
    QCoro::Task<void> browse(QUrl url) {
        QUrl redirect = co_await FakeOAuth::followAuthorization(url);
        if (redirect.isEmpty())
            co_return;
        m_original = redirect;
        if (m_changeRedirect)
            redirect = m_changeRedirect(redirect);
        m_redirect = redirect;
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(redirect)));
        co_await reply.get();
        m_page = reply->readAll();
    }

    std::shared_ptr<Pending<void>> signIn() {
        auto pending = startTask(GoogleAuth::instance().signIn());
        // The sign-in has no time limit of its own; a test does.
        if (!QTest::qWaitFor([&] { return pending->done; }, 15000))
            qWarning("sign-in did not end");
        return pending;
    }

    std::shared_ptr<Pending<QString>> accessToken() {
        auto pending = startTask(GoogleAuth::instance().accessToken());
        if (!QTest::qWaitFor([&] { return pending->done; }, 15000))
            qWarning("access token request did not end");
        return pending;
    }

    // The loopback listener of the last sign-in no longer accepts connections.
    [[nodiscard]] bool listenerStopped() const {
        if (m_opened.isEmpty())
            return true;
        const QUrl redirectUri(
            QUrlQuery(m_opened.last())
                .queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(redirectUri.port()));
        return !socket.waitForConnected(2000);
    }

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    QList<QUrl> m_opened;
    QUrl m_original; // where Google sent the browser back
    QUrl m_redirect; // what the browser loaded
    QByteArray m_page;
    std::function<QUrl(const QUrl &)> m_changeRedirect;

private Q_SLOTS:
    void initTestCase() {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
        // As the window does.
        GoogleAuth::instance().openBrowser = [](const QUrl &url, const std::function<void()> &) {
            return QDesktopServices::openUrl(url);
        };
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    void init() {
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->listen());
        m_oauth = std::make_unique<FakeOAuth>(*m_server, clientId, clientSecret);
        m_oauth->becomeGoogleForThisProcess();
        try {
            StoredSecrets::remove(refreshAccount());
            StoredSecrets::remove(emailAccount());
        } catch (const KeychainError &) {
            // The child run without a credential store.
        }
        m_opened.clear();
        m_original.clear();
        m_redirect.clear();
        m_page.clear();
        m_changeRedirect = {};
    }

    void cleanup() {
        m_oauth.reset();
        m_server.reset();
    }

    void signInStoresRefreshTokenAndEmail() {
        m_oauth->setEmail(QStringLiteral("ana@example.com"));
        const auto outcome = signIn();
        QVERIFY(outcome->done);
        QCOMPARE(outcome->error, QString());
        QVERIFY(outcome->succeeded);

        QCOMPARE(m_oauth->issuedRefreshTokens().size(), 1);
        QCOMPARE(storedText(refreshAccount()), m_oauth->issuedRefreshTokens().first());
        QCOMPARE(storedText(emailAccount()), QStringLiteral("ana@example.com"));

        // The authorization address: the nine parameters in order, the scope's spaces as %20
        // and its ":" and "/" as they are.
        QCOMPARE(m_opened.size(), 1);
        const QUrl opened = m_opened.first();
        QCOMPARE(opened.adjusted(QUrl::RemoveQuery), m_oauth->authUrl());
        static const QRegularExpression expectedQuery(
            QStringLiteral("^response_type=code&client_id=%1&redirect_uri=http://127\\.0\\.0\\.1:"
                           "(\\d+)&scope=openid%20email%20https://www\\.googleapis\\.com/auth/"
                           "androidpublisher&code_challenge=[A-Za-z0-9_-]{43}&code_challenge_"
                           "method=S256&access_type=offline&prompt=consent&state=[A-Za-z0-9_-]"
                           "{22}$")
                .arg(QRegularExpression::escape(clientId)));
        const QString query = opened.query(QUrl::FullyEncoded);
        QVERIFY2(expectedQuery.match(query).hasMatch(), qPrintable(query));

        // The code exchange: six entries, sent as a form.
        const QList<FakeRequest> tokenRequests = m_oauth->tokenRequests();
        QCOMPARE(tokenRequests.size(), 1);
        QCOMPARE(tokenRequests.first().header("content-type"),
                 QByteArray("application/x-www-form-urlencoded"));
        const QHash<QString, QString> form = FakeOAuth::decodeForm(tokenRequests.first().body);
        QCOMPARE(form.size(), 6);
        QCOMPARE(form.value(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
        QCOMPARE(form.value(QStringLiteral("redirect_uri")),
                 QUrlQuery(opened).queryItemValue(QStringLiteral("redirect_uri")));
        QVERIFY(tokenRequests.first().body.contains("redirect_uri=http%3A%2F%2F127.0.0.1%3A"));

        // The browser saw the confirmation page, and the listener is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!m_page.isEmpty(), 10000);
        QVERIFY2(m_page.contains("Vantrove connect\xc3\xa9"), m_page.constData());
        QVERIFY(listenerStopped());
    }

    // A redirect item that occurs twice counts by its first occurrence only.
    void repeatedRedirectItemsUseTheFirst_data() {
        QTest::addColumn<QString>("before"); // put in front of the real query
        QTest::addColumn<QString>("after");  // put after it
        QTest::addColumn<QString>("error");  // empty for a sign-in that succeeds
        const QString denied = QStringLiteral("l'accès a été refusé sur la page de Google ; reconnecte-toi et accepte l'accès demandé, avec un compte qui a accès à la Play Console.");
        QTest::newRow("state: real one first") << ""
                                               << "&state=forged"
                                               << "";
        QTest::newRow("code: real one first") << ""
                                              << "&code=4/forged"
                                              << "";
        QTest::newRow("code: forged one first")
            << "code=4/forged&"
            << "" << QStringLiteral("Réponse du serveur de tokens invalide (Malformed auth code.)");
        QTest::newRow("error: empty one first") << "error=&"
                                                << "&error=access_denied"
                                                << "";
        QTest::newRow("error: real one first") << "error=access_denied&"
                                               << "&error=" << denied;
    }

    void repeatedRedirectItemsUseTheFirst() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, error);
        m_changeRedirect = [before, after](const QUrl &url) {
            QUrl changed = url;
            changed.setQuery(before + url.query(QUrl::FullyEncoded) + after, QUrl::StrictMode);
            return changed;
        };
        const auto outcome = signIn();
        QVERIFY(outcome->done);
        QCOMPARE(outcome->error, error);
        QCOMPARE(outcome->succeeded, error.isEmpty());
        QVERIFY(listenerStopped());
    }

    void signInFailures_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("error");
        const QString refused = QStringLiteral("Autorisation refusée ou invalide (%1)");
        const QString denied = QStringLiteral("l'accès a été refusé sur la page de Google ; reconnecte-toi et accepte l'accès demandé, avec un compte qui a accès à la Play Console.");
        const QString badTokens = QStringLiteral("Réponse du serveur de tokens invalide (%1)");
        // A refusal on the consent page is a sentence; its code is Google's words beside it.
        QTest::newRow("access denied") << "deny" << denied;
        QTest::newRow("error wins over a valid code")
            << "error with code" << denied;
        QTest::newRow("code unknown to the server")
            << "code changed" << badTokens.arg("Malformed auth code.");
        QTest::newRow("invalid_grant without description")
            << "invalid_grant" << badTokens.arg("invalid_grant");
        QTest::newRow("502 HTML page") << "502" << badTokens.arg("HTTP 502");
        QTest::newRow("no refresh token")
            << "no refresh token" << badTokens.arg("refresh_token manquant");
        QTest::newRow("200 not JSON") << "not json" << badTokens.arg("refresh_token manquant");
        QTest::newRow("token endpoint not a URL") << "bad token url" << refused.arg("URL invalide");
    }

    void signInFailures() {
        QFETCH(QString, scenario);
        QFETCH(QString, error);
        StoredSecrets::setString(QStringLiteral("old@example.com"), emailAccount());

        if (scenario == "deny")
            m_oauth->setDecision(FakeOAuth::Decision::deny);
        else if (scenario == "error with code")
            m_changeRedirect = [](const QUrl &url) {
                return withItem(url, QStringLiteral("error"), QStringLiteral("access_denied"));
            };
        else if (scenario == "code changed")
            m_changeRedirect = [](const QUrl &url) {
                return withItem(url, QStringLiteral("code"), QStringLiteral("4/forged"));
            };
        else if (scenario == "invalid_grant")
            m_oauth->setTokenOverride(FakeResponse::json(
                400, QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid_grant")}}));
        else if (scenario == "502")
            m_oauth->setTokenOverride(FakeResponse::text(
                502, "text/html", "<html><body><h1>502 Bad Gateway</h1></body></html>"));
        else if (scenario == "no refresh token")
            m_oauth->setOmitRefreshToken(true);
        else if (scenario == "not json")
            m_oauth->setTokenOverride(FakeResponse::text(200, "text/plain", "ok"));
        else if (scenario == "bad token url")
            qputenv("VANTROVE_GOOGLE_TOKEN_URL", "http://127.0.0.1:port/token");
        else
            QFAIL("unknown scenario");

        const auto outcome = signIn();
        QVERIFY(outcome->done);
        QCOMPARE(outcome->error, error);
        QVERIFY(!outcome->succeeded);
        // A failed sign-in changes nothing in the store.
        QCOMPARE(storedText(refreshAccount()), std::nullopt);
        QCOMPARE(storedText(emailAccount()), QStringLiteral("old@example.com"));
        QVERIFY(listenerStopped());
        // After a refusal the browser's page says so; it never says "connecté".
        if (error.contains(QLatin1String("access_denied"))) {
            // The sign-in ends when the callback arrives; the browser reads the page after.
            QTRY_VERIFY_WITH_TIMEOUT(!m_page.isEmpty(), 10000);
            QVERIFY2(m_page.contains("Vantrove n'est pas connect\xc3\xa9"), m_page.constData());
            QVERIFY(!m_page.contains("Vantrove connect\xc3\xa9"));
        }
    }

    // A request to the listener that is not this sign-in's callback (another state, none, no
    // code nor error, another path) is answered 400 and the sign-in goes on waiting: the real
    // callback after it signs in.
    void otherRequestsLeaveTheSignInWaiting_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("state differs by one character") << "state changed";
        QTest::newRow("state missing") << "state missing";
        QTest::newRow("forged state first") << "forged state first";
        QTest::newRow("favicon") << "favicon";
        QTest::newRow("code missing") << "code missing";
        QTest::newRow("empty code first") << "empty code first";
    }

    void otherRequestsLeaveTheSignInWaiting() {
        QFETCH(QString, scenario);
        if (scenario == "state changed")
            m_changeRedirect = [](const QUrl &url) {
                QString state = QUrlQuery(url).queryItemValue(QStringLiteral("state"));
                state.back() =
                    state.back() == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
                return withItem(url, QStringLiteral("state"), state);
            };
        else if (scenario == "state missing")
            m_changeRedirect = [](const QUrl &url) {
                return withItem(url, QStringLiteral("state"), std::nullopt);
            };
        else if (scenario == "forged state first" || scenario == "empty code first")
            m_changeRedirect = [scenario](const QUrl &url) {
                QUrl changed = url;
                const QString before = scenario == "empty code first" ? "code=&" : "state=forged&";
                changed.setQuery(before + url.query(QUrl::FullyEncoded), QUrl::StrictMode);
                return changed;
            };
        else if (scenario == "favicon")
            m_changeRedirect = [](const QUrl &url) {
                return url.resolved(QUrl(QStringLiteral("/favicon.ico")));
            };
        else if (scenario == "code missing")
            m_changeRedirect = [](const QUrl &url) {
                return withItem(url, QStringLiteral("code"), std::nullopt);
            };
        else
            QFAIL("unknown scenario");

        auto outcome = startTask(GoogleAuth::instance().signIn());
        QTRY_VERIFY_WITH_TIMEOUT(!m_page.isEmpty(), 10000);
        QVERIFY2(m_page.contains("Requ\xc3\xaate inconnue"), m_page.constData());
        // The listener answers in turn: once it has answered the same request again, whatever
        // the first one set off has happened.
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> again(manager.get(QNetworkRequest(m_redirect)));
        QTRY_VERIFY_WITH_TIMEOUT(again->isFinished(), 10000);
        QVERIFY(!outcome->done);
        QVERIFY(!listenerStopped());

        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(m_original)));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 10000);
        QCOMPARE(outcome->error, QString());
        QVERIFY(outcome->succeeded);
        QCOMPARE(storedText(refreshAccount()), m_oauth->issuedRefreshTokens().value(0));
        QTRY_VERIFY(reply->isFinished());
        QVERIFY(reply->readAll().contains("Vantrove connect\xc3\xa9"));
        QVERIFY(listenerStopped());
    }

    void signInWithoutAccessTokenFetchesNoEmail() {
        StoredSecrets::setString(QStringLiteral("old@example.com"), emailAccount());
        m_oauth->setOmitAccessToken(true);
        const auto outcome = signIn();
        QCOMPARE(outcome->error, QString());
        QVERIFY(outcome->succeeded);
        QCOMPARE(storedText(refreshAccount()), m_oauth->issuedRefreshTokens().value(0));
        QCOMPARE(storedText(emailAccount()), QStringLiteral("old@example.com"));
        for (const FakeRequest &request : m_server->requests())
            QVERIFY(request.path != QLatin1String("/v1/userinfo"));
    }

    void userinfoFailureKeepsPreviousEmail_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray("<html>oops</html>");
        QTest::newRow("no email in the answer") << 200 << QByteArray(R"({"sub":"1001"})");
        QTest::newRow("email not a text") << 200 << QByteArray(R"({"email":42})");
    }

    void userinfoFailureKeepsPreviousEmail() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        StoredSecrets::setString(QStringLiteral("old@example.com"), emailAccount());
        m_oauth->setUserinfoOverride(FakeResponse::text(status, "application/json", body));
        const auto outcome = signIn();
        QCOMPARE(outcome->error, QString());
        QVERIFY(outcome->succeeded);
        QCOMPARE(storedText(refreshAccount()), m_oauth->issuedRefreshTokens().value(0));
        QCOMPARE(storedText(emailAccount()), QStringLiteral("old@example.com"));
    }

    void userinfoUnreachableStillSignsIn() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 deadPort = closed.serverPort();
        closed.close();
        qputenv("VANTROVE_GOOGLE_USERINFO_URL",
                QByteArray("http://127.0.0.1:") + QByteArray::number(deadPort) + "/v1/userinfo");
        const auto outcome = signIn();
        QCOMPARE(outcome->error, QString());
        QVERIFY(outcome->succeeded);
        QCOMPARE(storedText(refreshAccount()), m_oauth->issuedRefreshTokens().value(0));
        QCOMPARE(storedText(emailAccount()), std::nullopt);
    }

    void signInWithoutClientIdFailsAtOnce() {
        qputenv("VANTROVE_GOOGLE_CLIENT_ID", "");
        const auto outcome = signIn();
        QCOMPARE(outcome->error,
                 QStringLiteral("Client OAuth non configuré : importe le client de ton projet "
                                "Google Cloud par Vantrove ▸ Client OAuth…"));
        QVERIFY(m_opened.isEmpty());
        QVERIFY(m_server->requests().isEmpty());
    }

    // Without a Secret Service the refresh token cannot be kept: the sign-in says so before the
    // browser opens, not after the whole consent. Runs in a child process whose session bus
    // address leads nowhere.
    void signInWithoutCredentialStore() {
        if (!qEnvironmentVariableIsSet(noKeyringChild)) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(noKeyringChild), QStringLiteral("1"));
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("unix:path=") + dir.filePath("no-bus"));
            QProcess child;
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("signInWithoutCredentialStore")});
            QVERIFY(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     output.constData());
            QVERIFY2(output.contains("PASS   : TestGoogleAuth::signInWithoutCredentialStore()"),
                     output.constData());
            return;
        }
        const auto outcome = signIn();
        QVERIFY2(outcome->error.startsWith(
                     QStringLiteral("Le trousseau du système est indisponible")),
                 qPrintable(outcome->error));
        QVERIFY(!outcome->succeeded);
        QVERIFY(m_opened.isEmpty());
        QVERIFY(m_server->requests().isEmpty());
    }

    void accessTokenMakesOneRequestPerCall() {
        m_oauth->addRefreshToken(QStringLiteral("1//stored"));
        StoredSecrets::setString(QStringLiteral("1//stored"), refreshAccount());

        const auto first = accessToken();
        const auto second = accessToken();
        QCOMPARE(first->error, QString());
        QCOMPARE(second->error, QString());
        QCOMPARE(m_oauth->issuedAccessTokens().size(), 2);
        QCOMPARE(first->value, m_oauth->issuedAccessTokens().at(0));
        QCOMPARE(second->value, m_oauth->issuedAccessTokens().at(1));

        const QList<FakeRequest> requests = m_oauth->tokenRequests();
        QCOMPARE(requests.size(), 2);
        const QHash<QString, QString> form = FakeOAuth::decodeForm(requests.last().body);
        const QHash<QString, QString> expected{
            {QStringLiteral("client_id"), clientId},
            {QStringLiteral("client_secret"), clientSecret},
            {QStringLiteral("refresh_token"), QStringLiteral("1//stored")},
            {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        };
        QCOMPARE(form, expected);
        QCOMPARE(storedText(refreshAccount()), QStringLiteral("1//stored"));
    }

    void accessTokenFailures_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("tokenRequests");
        const QString notSignedIn = QStringLiteral("Non connecté à Google");
        QTest::newRow("no stored token") << "none" << notSignedIn << 0;
        QTest::newRow("stored token not UTF-8") << "not utf8" << notSignedIn << 0;
        QTest::newRow("stored token cut inside a character") << "cut utf8" << notSignedIn << 0;
        QTest::newRow("answer without access token")
            << "not json"
            << QStringLiteral("Réponse du serveur de tokens invalide (access_token manquant)") << 1;
        QTest::newRow("revoked token")
            << "revoked"
            << QStringLiteral("Connexion à Google expirée ou révoquée : reconnecte-toi à Google.")
            << 1;
    }

    void accessTokenFailures() {
        QFETCH(QString, scenario);
        QFETCH(QString, error);
        QFETCH(int, tokenRequests);
        m_oauth->addRefreshToken(QStringLiteral("1//stored"));
        if (scenario == "not utf8") {
            StoredSecrets::set(QByteArray("1//\xff\xfe"), refreshAccount());
        } else if (scenario == "cut utf8") {
            StoredSecrets::set(QByteArray("1//stored\xc3"), refreshAccount());
        } else if (scenario == "not json") {
            StoredSecrets::setString(QStringLiteral("1//stored"), refreshAccount());
            m_oauth->setTokenOverride(FakeResponse::text(200, "text/plain", "ok"));
        } else if (scenario == "revoked") {
            StoredSecrets::setString(QStringLiteral("1//revoked"), refreshAccount());
        }
        const auto outcome = accessToken();
        QVERIFY(outcome->done);
        QCOMPARE(outcome->error, error);
        QCOMPARE(outcome->value, std::nullopt);
        QCOMPARE(m_oauth->tokenRequests().size(), tokenRequests);
    }
};

QTEST_MAIN(TestGoogleAuth)
#include "tst_googleauth.moc"
