#include "fakeoauth.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "http.h"
#include "pending.h"
#include "pkce.h"
#include "serviceaccount.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

using ServiceAccount::Key;
using ServiceAccount::ServiceAccountError;
using Kind = ServiceAccountError::Kind;

namespace {

const QString email = QStringLiteral("ci-publisher@vantrove-ci.iam.gserviceaccount.com");
const QByteArray damagedKeyBody =
    "TUlJRXZnSUJBREFOQmdrcWhraUc5dzBCQVFFRkFBU0NCS2d3Z2dTa0FnRUFBb0lC";

struct KeyPair {
    QByteArray privatePem; // PKCS #8, as in Google's key files
    QByteArray publicPem;  // SubjectPublicKeyInfo
};

QByteArray bioText(BIO *bio) {
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

// A fresh key pair from libcrypto: RSA 2048 like Google's, or another algorithm.
KeyPair generate(EVP_PKEY *key, const EVP_CIPHER *cipher = nullptr) {
    KeyPair pair;
    const std::unique_ptr<BIO, decltype(&BIO_free)> priv(BIO_new(BIO_s_mem()), BIO_free);
    const std::unique_ptr<BIO, decltype(&BIO_free)> pub(BIO_new(BIO_s_mem()), BIO_free);
    char passphrase[] = "secret";
    PEM_write_bio_PKCS8PrivateKey(priv.get(), key, cipher, cipher ? passphrase : nullptr,
                                  cipher ? 6 : 0, nullptr, nullptr);
    PEM_write_bio_PUBKEY(pub.get(), key);
    pair.privatePem = bioText(priv.get());
    pair.publicPem = bioText(pub.get());
    EVP_PKEY_free(key);
    return pair;
}
KeyPair rsaPair() {
    return generate(EVP_RSA_gen(2048));
}

// A key file shaped like the one the Cloud console downloads.
QByteArray keyFile(const QByteArray &privatePem, const QString &clientEmail = email) {
    return QJsonDocument(
               QJsonObject{
                   {"type", "service_account"},
                   {"project_id", "vantrove-ci"},
                   {"private_key_id", "4f1c2b9a7d0e3f5a6b8c9d0e1f2a3b4c5d6e7f80"},
                   {"private_key", QString::fromLatin1(privatePem)},
                   {"client_email", clientEmail},
                   {"client_id", "104729384756102938475"},
                   {"auth_uri", "https://accounts.google.com/o/oauth2/auth"},
                   {"token_uri", "https://oauth2.googleapis.com/token"},
                   {"auth_provider_x509_cert_url", "https://www.googleapis.com/oauth2/v1/certs"},
                   {"universe_domain", "googleapis.com"},
               })
        .toJson();
}

QJsonObject jwtSegment(const QByteArray &assertion, int index) {
    return QJsonDocument::fromJson(QByteArray::fromBase64(assertion.split('.').value(index),
                                                          QByteArray::Base64UrlEncoding))
        .object();
}

// Posts an assertion to the token endpoint as a client would and returns the answer.
QCoro::Task<Http::Response> postAssertion(QUrl endpoint, QByteArray assertion) {
    Http::Request request = Http::makeRequest(endpoint);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    const QByteArray body =
        PKCE::encodeForm({{QStringLiteral("grant_type"),
                           QStringLiteral("urn:ietf:params:oauth:grant-type:jwt-bearer")},
                          {QStringLiteral("assertion"), QString::fromLatin1(assertion)}});
    const QByteArray method = QByteArrayLiteral("POST");
    co_return co_await Http::data(request, method, body);
}

} // namespace

class TestServiceAccount : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void tokenFromKeyFile();
    void fakeRefusesBadAssertions_data();
    void fakeRefusesBadAssertions();
    void refusalsReported_data();
    void refusalsReported();
    void keyFileErrors_data();
    void keyFileErrors();

private:
    QString writeFile(const QString &name, const QByteArray &content);

    QTemporaryDir m_dir;
    KeyPair m_pair;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
};

void TestServiceAccount::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_pair = rsaPair();
    QVERIFY(m_pair.privatePem.startsWith("-----BEGIN PRIVATE KEY-----"));
}

void TestServiceAccount::init() {
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("unused-client"),
                                          QStringLiteral("unused-secret"));
    m_oauth->addServiceAccount(email, m_pair.publicPem);
    // The key file names Google's endpoint; the configured one must be used all the same.
    qputenv("VANTROVE_GOOGLE_TOKEN_URL", m_oauth->tokenUrl().toEncoded());
}

QString TestServiceAccount::writeFile(const QString &name, const QByteArray &content) {
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return file.fileName();
}

void TestServiceAccount::tokenFromKeyFile() {
    const QString path =
        writeFile(QStringLiteral("vantrove-ci-4f1c2b9a7d0e.json"), keyFile(m_pair.privatePem));
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const auto pending = startTask(ServiceAccount::accessToken(path));
    QTRY_VERIFY(pending->done);
    QVERIFY2(pending->error.isEmpty(), qPrintable(pending->error));
    QCOMPARE(m_oauth->issuedAccessTokens().size(), 1);
    QCOMPARE(*pending->value, m_oauth->issuedAccessTokens().constFirst());

    QCOMPARE(m_oauth->tokenRequests().size(), 1);
    const QHash<QString, QString> form =
        FakeOAuth::decodeForm(m_oauth->tokenRequests().constFirst().body);
    QCOMPARE(form.value("grant_type"),
             QStringLiteral("urn:ietf:params:oauth:grant-type:jwt-bearer"));
    QCOMPARE(form.size(), 2);
    const QByteArray assertion = form.value("assertion").toLatin1();
    const QJsonObject header = jwtSegment(assertion, 0);
    QCOMPARE(header.value("alg").toString(), QStringLiteral("RS256"));
    QCOMPARE(header.value("kid").toString(),
             QStringLiteral("4f1c2b9a7d0e3f5a6b8c9d0e1f2a3b4c5d6e7f80"));
    const QJsonObject claims = jwtSegment(assertion, 1);
    QCOMPARE(claims.value("iss").toString(), email);
    QCOMPARE(claims.value("scope").toString(),
             QStringLiteral("https://www.googleapis.com/auth/androidpublisher"));
    QCOMPARE(claims.value("aud").toString(), m_oauth->tokenUrl().toString());
    const qint64 iat = claims.value("iat").toInteger();
    QVERIFY(iat >= before && iat <= QDateTime::currentSecsSinceEpoch());
    QCOMPARE(claims.value("exp").toInteger(), iat + 3600);
}

// The fake checks what Google checks; otherwise the test above would prove nothing.
void TestServiceAccount::fakeRefusesBadAssertions_data() {
    QTest::addColumn<std::function<QByteArray(const Key &, const QString &)>>("make");
    QTest::addColumn<QString>("description");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    using Make = std::function<QByteArray(const Key &, const QString &)>;

    QTest::newRow("sound") << Make([now](const Key &key, const QString &aud) {
        return ServiceAccount::signedAssertion(key, aud, now);
    }) << QString();
    QTest::newRow("other audience") << Make([now](const Key &key, const QString &) {
        return ServiceAccount::signedAssertion(key, "https://oauth2.googleapis.com/token", now);
    }) << "Failed audience check";
    QTest::newRow("expired") << Make([now](const Key &key, const QString &aud) {
        return ServiceAccount::signedAssertion(key, aud, now.addSecs(-2 * 3600));
    }) << "Token must be a short-lived token";
    QTest::newRow("claims changed after signing") << Make([now](const Key &key,
                                                                const QString &aud) {
        QByteArrayList parts = ServiceAccount::signedAssertion(key, aud, now).split('.');
        QJsonObject claims = jwtSegment(parts.join('.'), 1);
        claims.insert("scope", "https://www.googleapis.com/auth/cloud-platform");
        parts[1] = QJsonDocument(claims)
                       .toJson(QJsonDocument::Compact)
                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        return parts.join('.');
    }) << "Invalid JWT Signature.";
    QTest::newRow("unknown account") << Make([now](Key key, const QString &aud) {
        key.clientEmail = QStringLiteral("someone@else.iam.gserviceaccount.com");
        return ServiceAccount::signedAssertion(key, aud, now);
    }) << "account not found";
}

void TestServiceAccount::fakeRefusesBadAssertions() {
    QFETCH(std::function<QByteArray(const Key &, const QString &)>, make);
    QFETCH(QString, description);
    const Key key = ServiceAccount::parseKey(keyFile(m_pair.privatePem), "key.json");
    const auto pending =
        startTask(postAssertion(m_oauth->tokenUrl(), make(key, m_oauth->tokenUrl().toString())));
    QTRY_VERIFY(pending->done);
    QVERIFY2(pending->value, qPrintable(pending->error));
    const QJsonObject answer = QJsonDocument::fromJson(pending->value->body).object();
    if (description.isEmpty()) {
        QCOMPARE(pending->value->status, 200);
        QVERIFY(!answer.value("access_token").toString().isEmpty());
    } else {
        QCOMPARE(pending->value->status, 400);
        QVERIFY2(answer.value("error_description").toString().contains(description),
                 pending->value->body.constData());
    }
}

void TestServiceAccount::refusalsReported_data() {
    QTest::addColumn<bool>("otherKey");
    QTest::addColumn<std::optional<FakeResponse>>("override");
    QTest::addColumn<QString>("error");
    QTest::newRow("signed with another key")
        << true << std::optional<FakeResponse>()
        << "Réponse du serveur de tokens invalide (Invalid JWT Signature.)";
    QTest::newRow("HTML error page")
        << false << std::optional(FakeResponse::text(502, "text/html", "<html>Bad Gateway</html>"))
        << "Réponse du serveur de tokens invalide (HTTP 502)";
    QTest::newRow("no access token")
        << false << std::optional(FakeResponse::json(200, QJsonObject{{"token_type", "Bearer"}}))
        << "Réponse du serveur de tokens invalide (access_token manquant)";
}

void TestServiceAccount::refusalsReported() {
    QFETCH(bool, otherKey);
    QFETCH(std::optional<FakeResponse>, override);
    QFETCH(QString, error);
    m_oauth->setTokenOverride(override);
    const Key key = ServiceAccount::parseKey(
        keyFile(otherKey ? rsaPair().privatePem : m_pair.privatePem), "key.json");
    const auto pending = startTask(ServiceAccount::accessToken(key));
    QTRY_VERIFY(pending->done);
    QVERIFY(!pending->value);
    QCOMPARE(pending->error, error);
}

void TestServiceAccount::keyFileErrors_data() {
    QTest::addColumn<std::optional<QByteArray>>("content"); // nullopt: no file at all
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("inText");

    const auto json = [](const QJsonObject &object) {
        return std::optional(QJsonDocument(object).toJson());
    };
    QJsonObject noKey = QJsonDocument::fromJson(keyFile(m_pair.privatePem)).object();
    noKey.remove("private_key");
    QJsonObject noEmail = QJsonDocument::fromJson(keyFile(m_pair.privatePem)).object();
    noEmail.insert("client_email", "");
    const QByteArray fakeSecret =
        "-----BEGIN PRIVATE KEY-----\n" + damagedKeyBody + "\n-----END PRIVATE KEY-----\n";

    QTest::newRow("missing") << std::optional<QByteArray>() << Kind::unreadableFile
                             << "Impossible de lire la clé de compte de service";
    QTest::newRow("too large") << std::optional(QByteArray(70 * 1024, ' ') + "{}")
                               << Kind::unreadableFile << "le fichier dépasse 64 Kio";
    QTest::newRow("broken JSON") << std::optional(QByteArray("{\"type\": \"service_account\","))
                                 << Kind::notJson << "ce n'est pas un objet JSON valide";
    QTest::newRow("JSON array") << std::optional(QByteArray("[]")) << Kind::notJson
                                << "ce n'est pas un objet JSON valide";
    QTest::newRow("installed OAuth client")
        << json(
               {{"installed", QJsonObject{{"client_id", "1-x.apps.googleusercontent.com"},
                                          {"client_secret", "GOCSPX-x"},
                                          {"auth_uri", "https://accounts.google.com/o/oauth2/auth"},
                                          {"token_uri", "https://oauth2.googleapis.com/token"}}}})
        << Kind::oauthClient << "c'est le fichier d'un client OAuth (« installed »)";
    QTest::newRow("web OAuth client")
        << json({{"web", QJsonObject{{"client_id", "1-x.apps.googleusercontent.com"}}}})
        << Kind::oauthClient << "(« web »)";
    QTest::newRow("user credentials")
        << json({{"type", "authorized_user"}, {"refresh_token", "1//x"}}) << Kind::notServiceAccount
        << "type « authorized_user » au lieu de « service_account »";
    QTest::newRow("no type") << json({{"client_email", email}}) << Kind::notServiceAccount
                             << "aucun champ « type »";
    QTest::newRow("no private key")
        << json(noKey) << Kind::incomplete << "incomplète (champ « private_key » manquant)";
    QTest::newRow("empty e-mail") << json(noEmail) << Kind::incomplete
                                  << "incomplète (champ « client_email » manquant)";
    QTest::newRow("damaged private key")
        << std::optional(keyFile(fakeSecret)) << Kind::badPrivateKey
        << "une clé RSA au format PEM est attendue";
    QTest::newRow("EC private key")
        << std::optional(keyFile(generate(EVP_EC_gen("P-256")).privatePem)) << Kind::badPrivateKey
        << "une clé RSA au format PEM est attendue";
    // An encrypted key must fail at once, never ask for a pass phrase on the terminal.
    QTest::newRow("encrypted private key")
        << std::optional(keyFile(generate(EVP_RSA_gen(2048), EVP_aes_256_cbc()).privatePem))
        << Kind::badPrivateKey << "une clé RSA au format PEM est attendue";
}

void TestServiceAccount::keyFileErrors() {
    QFETCH(std::optional<QByteArray>, content);
    QFETCH(Kind, kind);
    QFETCH(QString, inText);
    const QString name = QStringLiteral("clé %1.json").arg(QTest::currentDataTag());
    const QString path = content ? writeFile(name, *content) : m_dir.filePath(name);
    QVERIFY(!path.isEmpty());
    try {
        (void)ServiceAccount::readKeyFile(path);
        QFAIL("the file was accepted");
    } catch (const ServiceAccountError &e) {
        QCOMPARE(e.kind(), kind);
        QVERIFY2(e.description().contains(inText), qPrintable(e.description()));
        QVERIFY2(e.description().contains(name), qPrintable(e.description()));
        // Whatever the file held, no part of a private key reaches the text shown.
        const QByteArray shown = e.description().toUtf8();
        for (const QByteArray &line : (m_pair.privatePem + damagedKeyBody).split('\n')) {
            if (!line.startsWith("-----") && line.size() >= 32)
                QVERIFY(!shown.contains(line.left(32)));
        }
    }
}

QTEST_MAIN(TestServiceAccount)
#include "tst_serviceaccount.moc"
