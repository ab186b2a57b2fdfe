// The OAuth client brought by the user: Google's downloaded client file read (other JSON files
// refused with what they are), kept as an identifier file plus a secret in the credential
// store, the environment still winning, and the kept client used by the sign-in's browser step
// and token requests, which the fake server checks.
#include "fakeoauth.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "oauthclient.h"
#include "pending.h"
#include "settings.h"
#include "storedsecrets.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <sys/stat.h>

using OAuthClient::OAuthClientError;
using Kind = OAuthClientError::Kind;

namespace {

const QString clientId = QStringLiteral("4815162342-abcdefghijkl.apps.googleusercontent.com");
const QString clientSecret = QStringLiteral("GOCSPX-imported-Secret_0123456789");

// Shaped like the file the Cloud console downloads for a Desktop client.
QJsonObject installedObject() {
    return QJsonObject{
        {"client_id", clientId},
        {"project_id", "vantrove-42"},
        {"auth_uri", "https://accounts.google.com/o/oauth2/auth"},
        {"token_uri", "https://oauth2.googleapis.com/token"},
        {"auth_provider_x509_cert_url", "https://www.googleapis.com/oauth2/v1/certs"},
        {"client_secret", clientSecret},
        {"redirect_uris", QJsonArray{"http://localhost"}}};
}

QByteArray installedFile() {
    return QJsonDocument(QJsonObject{{"installed", installedObject()}}).toJson();
}

QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &content) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return file.fileName();
}

// Runs a coroutine on the test's own event loop (no nested loop), failing the test past 20 s.
template <typename T> std::shared_ptr<Pending<T>> finish(QCoro::Task<T> task) {
    auto pending = startTask(std::move(task));
    if (!QTest::qWaitFor([&] { return pending->done; }, 20000))
        pending->error = QStringLiteral("did not end within 20 s");
    return pending;
}

} // namespace

class TestOAuthClient : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // The user's browser: follows the authorization page's redirect back to the program.
    void openUrl(const QUrl &url) {
        m_authorizations << url;
        browse(url);
    }

private:
    static QCoro::Task<> browse(QUrl address) {
        const QUrl redirect = co_await FakeOAuth::followAuthorization(address);
        if (redirect.isValid())
            (void)co_await FakeOAuth::followAuthorization(redirect);
    }

    QList<QUrl> m_authorizations;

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
        qunsetenv("VANTROVE_GOOGLE_CLIENT_ID");
        qunsetenv("VANTROVE_GOOGLE_CLIENT_SECRET");
        QFile::remove(Settings::oauthClientFile());
        StoredSecrets::remove(OAuthClient::secretAccount);
        StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
        m_authorizations.clear();
    }

    void parsesTheConsoleFile() {
        const OAuthClient::Client client =
            OAuthClient::parseClientFile(installedFile(), "client_secret_x.json");
        QCOMPARE(client.id, clientId);
        QCOMPARE(client.secret, clientSecret);
    }

    void refusesOtherFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("web client")
            << QJsonDocument(QJsonObject{{"web", installedObject()}}).toJson() << Kind::webClient
            << "de type « Application Web »";
        QTest::newRow("service-account key")
            << QByteArray(R"({"type":"service_account","project_id":"p","private_key_id":"k",)"
                          R"("private_key":"-----BEGIN PRIVATE KEY-----\nx\n-----END PRIVATE )"
                          R"(KEY-----\n","client_email":"ci@p.iam.gserviceaccount.com"})")
            << Kind::serviceAccount << "est une clé de compte de service";
        QTest::newRow("broken JSON") << QByteArray(R"({"installed": {"client_id": )")
                                     << Kind::notJson << "n'est pas un fichier JSON lisible";
        QTest::newRow("array") << QByteArray("[1]") << Kind::notJson << "JSON lisible";
        QTest::newRow("empty") << QByteArray() << Kind::notJson << "JSON lisible";
        QTest::newRow("other object")
            << QByteArray(R"({"name":"x"})") << Kind::notOAuthClient << "« installed » attendu";
        QTest::newRow("installed not an object") << QByteArray(R"({"installed":"x"})")
                                                 << Kind::notOAuthClient << "« installed » attendu";
        QTest::newRow("no secret")
            << QByteArray(R"({"installed":{"client_id":"x.apps.googleusercontent.com"}})")
            << Kind::incomplete << "« client_secret » manquant";
        QTest::newRow("blank id") << QByteArray(
                                         R"({"installed":{"client_id":" ","client_secret":"s"}})")
                                  << Kind::incomplete << "« client_id » manquant";
        QTest::newRow("id with a line break")
            << QByteArray(R"({"installed":{"client_id":"a\nb","client_secret":"s"}})")
            << Kind::incomplete << "« client_id » manquant ou invalide";
    }

    void refusesOtherFiles() {
        QFETCH(QByteArray, content);
        QFETCH(Kind, kind);
        QFETCH(QString, says);
        try {
            (void)OAuthClient::parseClientFile(content, "téléchargé.json");
            QFAIL("accepted");
        } catch (const OAuthClientError &e) {
            QCOMPARE(e.kind(), kind);
            QVERIFY2(e.description().startsWith("« téléchargé.json » "),
                     qPrintable(e.description()));
            QVERIFY2(e.description().contains(says), qPrintable(e.description()));
            // What is expected instead.
            QVERIFY(e.description().contains("« Application de bureau »"));
            QVERIFY(!e.description().contains(clientSecret));
        }
    }

    void typedClient() {
        const OAuthClient::Client client =
            OAuthClient::fromText(QStringLiteral("  ") + clientId + "\n", clientSecret + " ");
        QCOMPARE(client.id, clientId);
        QCOMPARE(client.secret, clientSecret);
        for (const auto &[id, secret] : {std::pair{"", "s"}, std::pair{"a b", "s"},
                                         std::pair{"x", ""}, std::pair{"x", "s\tt"}}) {
            try {
                (void)OAuthClient::fromText(id, secret);
                QFAIL("accepted");
            } catch (const OAuthClientError &e) {
                QCOMPARE(e.kind(), Kind::invalidText);
            }
        }
    }

    // Only a regular file of a client's size is read, off the interface thread; a pipe with no
    // writer would block a plain open() for ever.
    void readsOnlySmallRegularFiles() {
        QTemporaryDir dir;
        const QString good = write(dir, "client_secret_1.json", installedFile());
        const QString big =
            write(dir, "big.json", QByteArray(OAuthClient::maxClientFileSize + 1, ' '));
        const QString fifo = dir.filePath("pipe.json");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

        const auto read = finish(OAuthClient::readClientFile(good));
        QCOMPARE(read->error, QString());
        QCOMPARE(read->value->id, clientId);

        const QList<std::pair<QString, QString>> refused{
            {big, "trop volumineux"},
            {dir.filePath("missing.json"), "introuvable"},
            {dir.path(), "dossier"},
            {fifo, "tube nommé"},
        };
        for (const auto &[path, says] : refused) {
            const auto outcome = finish(OAuthClient::readClientFile(path));
            QVERIFY2(outcome->error.startsWith("Le fichier « "), qPrintable(outcome->error));
            QVERIFY2(outcome->error.contains(says), qPrintable(outcome->error));
            QVERIFY(outcome->error.contains("client_secret_….json"));
        }
    }

    void keptClientAndEnvironment() {
        auto current = finish(OAuthClient::current());
        QCOMPARE(current->value->source, OAuthClient::Source::none);
        QVERIFY(!finish(OAuthClient::configured())->value->has_value());

        QVERIFY(finish(OAuthClient::store({clientId, clientSecret}))->succeeded);
        // The identifier in the configuration folder, the secret only in the credential store.
        QCOMPARE(Settings::oauthClientFile(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + "/Vantrove/oauth-client.json");
        QFile file(Settings::oauthClientFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        QCOMPARE(QJsonDocument::fromJson(onDisk).object().value("client_id").toString(), clientId);
        QVERIFY(!onDisk.contains(clientSecret.toUtf8()));
        QCOMPARE(StoredSecrets::get(OAuthClient::secretAccount), clientSecret.toUtf8());
        // No temporary file left beside it.
        QCOMPARE(QFileInfo(file).dir().entryList(QDir::Files | QDir::Hidden),
                 QStringList{"oauth-client.json"});

        current = finish(OAuthClient::current());
        QCOMPARE(current->value->source, OAuthClient::Source::imported);
        QCOMPARE(current->value->id, clientId);
        auto kept = finish(OAuthClient::configured());
        QCOMPARE((*kept->value)->id, clientId);
        QCOMPARE((*kept->value)->secret, clientSecret);

        // The environment wins over the kept client.
        qputenv("VANTROVE_GOOGLE_CLIENT_ID", "env-id");
        qputenv("VANTROVE_GOOGLE_CLIENT_SECRET", "env-secret");
        current = finish(OAuthClient::current());
        QCOMPARE(current->value->source, OAuthClient::Source::environment);
        QCOMPARE(current->value->id, QStringLiteral("env-id"));
        kept = finish(OAuthClient::configured());
        QCOMPARE((*kept->value)->id, QStringLiteral("env-id"));
        QCOMPARE((*kept->value)->secret, QStringLiteral("env-secret"));
        qunsetenv("VANTROVE_GOOGLE_CLIENT_ID");
        qunsetenv("VANTROVE_GOOGLE_CLIENT_SECRET");

        QVERIFY(finish(OAuthClient::forget())->succeeded);
        QVERIFY(!QFile::exists(Settings::oauthClientFile()));
        QVERIFY(!StoredSecrets::get(OAuthClient::secretAccount));
        QVERIFY(!finish(OAuthClient::configured())->value->has_value());
        // Forgetting again is no error.
        QVERIFY(finish(OAuthClient::forget())->succeeded);
    }

    // A kept identifier whose secret the store lost is said so, not sent half to Google.
    void keptIdentifierWithoutSecret() {
        QVERIFY(finish(OAuthClient::store({clientId, clientSecret}))->succeeded);
        StoredSecrets::remove(OAuthClient::secretAccount);
        const auto outcome = finish(OAuthClient::configured());
        QVERIFY2(outcome->error.contains("introuvable dans le trousseau"),
                 qPrintable(outcome->error));
    }

    void failedSaveKeepsThePreviousSecret() {
        QVERIFY(finish(OAuthClient::store({clientId, clientSecret}))->succeeded);
        // A folder where the file goes: the atomic replace cannot put a file there.
        QVERIFY(QFile::remove(Settings::oauthClientFile()));
        QVERIFY(QDir().mkpath(Settings::oauthClientFile()));
        const auto outcome = finish(OAuthClient::store({"other-id", "other-secret"}));
        QVERIFY2(outcome->error.contains("n'a pas pu être enregistré"), qPrintable(outcome->error));
        QCOMPARE(StoredSecrets::get(OAuthClient::secretAccount), clientSecret.toUtf8());
        QVERIFY(QDir().rmdir(Settings::oauthClientFile()));
    }

    void signInUsesTheKeptClient() {
        FakeServer server;
        QVERIFY(server.listen());
        FakeOAuth oauth(server, clientId, clientSecret);
        qputenv("VANTROVE_GOOGLE_AUTH_URL", oauth.authUrl().toEncoded());
        qputenv("VANTROVE_GOOGLE_TOKEN_URL", oauth.tokenUrl().toEncoded());
        qputenv("VANTROVE_GOOGLE_USERINFO_URL", oauth.userinfoUrl().toEncoded());

        // No client at all: said at once, no browser opened.
        auto outcome = finish(GoogleAuth::instance().signIn());
        QVERIFY2(outcome->error.startsWith("Client OAuth non configuré"),
                 qPrintable(outcome->error));
        QVERIFY(m_authorizations.isEmpty());

        QTemporaryDir dir;
        const auto read = finish(
            OAuthClient::readClientFile(write(dir, "client_secret_1.json", installedFile())));
        QVERIFY(finish(OAuthClient::store(*read->value))->succeeded);
        outcome = finish(GoogleAuth::instance().signIn());
        QCOMPARE(outcome->error, QString());
        QCOMPARE(m_authorizations.size(), 1);
        QCOMPARE(QUrlQuery(m_authorizations.first()).queryItemValue("client_id"), clientId);
        QCOMPARE(oauth.issuedRefreshTokens().size(), 1);

        const auto token = finish(GoogleAuth::instance().accessToken());
        QCOMPARE(token->error, QString());
        // Both token requests carried the kept client; the fake refuses any other.
        QCOMPARE(oauth.tokenRequests().size(), 2);
        for (const FakeRequest &request : oauth.tokenRequests()) {
            const auto form = FakeOAuth::decodeForm(request.body);
            QCOMPARE(form.value("client_id"), clientId);
            QCOMPARE(form.value("client_secret"), clientSecret);
        }
        qunsetenv("VANTROVE_GOOGLE_AUTH_URL");
        qunsetenv("VANTROVE_GOOGLE_TOKEN_URL");
        qunsetenv("VANTROVE_GOOGLE_USERINFO_URL");
    }
};

QTEST_MAIN(TestOAuthClient)
#include "tst_oauthclient.moc"
