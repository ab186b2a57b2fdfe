#include "serviceaccount.h"

#include "googleauth.h"
#include "http.h"
#include "pkce.h"
#include "settings.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace ServiceAccount {

ServiceAccountError::ServiceAccountError(Kind kind, QString description)
    : Error(std::move(description))
    , m_kind(kind) {}

namespace {

using Kind = ServiceAccountError::Kind;

QString howToGetKey() {
    return QCoreApplication::translate(
        "ServiceAccount",
        "Crée une clé au format JSON pour le compte de service dans la console Google "
        "Cloud (IAM et administration ▸ Comptes de service ▸ Clés).");
}

QString quoted(const QString &text) {
    return QCoreApplication::translate("ServiceAccount", "« %1 »").arg(text);
}

ServiceAccountError notAKey(Kind kind, const QString &fileName, const QString &why) {
    return {kind, QCoreApplication::translate("ServiceAccount",
                                              "%1 n'est pas une clé de compte de service : %2. %3")
                      .arg(quoted(fileName), why, howToGetKey())};
}

ServiceAccountError badPrivateKey(const QString &owner) {
    return {Kind::badPrivateKey,
            QCoreApplication::translate(
                "ServiceAccount",
                "La clé privée de %1 est illisible (une clé RSA au format PEM est "
                "attendue). %2")
                .arg(quoted(owner), howToGetKey())};
}

QString text(const QJsonObject &object, const char *key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

struct PkeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct BioDeleter {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// An encrypted PEM would otherwise make libcrypto ask for a pass phrase on the terminal: a key
// file of Google's is never encrypted, so there is nothing to ask.
int refusePassphrase(char *, int, int, void *) {
    return -1;
}

// The RSA private key of the PEM text, or nothing. The PEM is read in place, never copied.
Pkey rsaPrivateKey(const QByteArray &pem) {
    if (pem.isEmpty() || pem.size() > maxKeyFileSize)
        return {};
    const std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return {};
    Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, refusePassphrase, nullptr));
    // libcrypto queues its reasons per thread; they are not ours to keep.
    ERR_clear_error();
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        return {};
    return key;
}

QByteArray base64Url(const QByteArray &bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray compactJson(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QCoro::Task<QString> exchange(QUrl endpoint, QByteArray assertion) {
    Http::Request request = Http::makeRequest(endpoint, 60);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    const QByteArray body = PKCE::encodeForm({
        {QStringLiteral("grant_type"),
         QStringLiteral("urn:ietf:params:oauth:grant-type:jwt-bearer")},
        {QStringLiteral("assertion"), QString::fromLatin1(assertion)},
    });
    auto posting = Http::data(request, "POST", body);
    const Http::Response response = co_await posting;
    const std::optional<QString> host = Http::redirectHost(response);
    if (host)
        throw GoogleAuthError::tokenRedirected(*host);
    const bool busy = response.status && (*response.status == 429 || *response.status >= 500);
    const std::chrono::milliseconds asked = Http::retryAfter(response);
    if (busy && asked.count() > 0)
        throw GoogleAuthError::tokenBusy(asked);

    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    const QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    if (response.status && (*response.status < 200 || *response.status > 299)) {
        if (const QString description = text(object, "error_description"); !description.isEmpty())
            throw GoogleAuthError::badTokenResponse(description);
        if (const QString error = text(object, "error"); !error.isEmpty())
            throw GoogleAuthError::badTokenResponse(error);
        throw GoogleAuthError::badTokenResponse(QStringLiteral("HTTP %1").arg(*response.status));
    }
    const QString token = text(object, "access_token");
    if (token.isEmpty())
        throw GoogleAuthError::badTokenResponse(
            QCoreApplication::translate("ServiceAccount", "access_token manquant"));
    co_return token;
}

// The configured token endpoint, checked before any file is read.
QUrl tokenEndpoint() {
    const QString text = Settings::googleTokenUrl();
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.isRelative())
        throw GoogleAuthError::oauthError(
            QCoreApplication::translate("ServiceAccount", "URL invalide"));
    return url;
}

// What the worker hands back: libcrypto and file work stay off the caller's thread, and an
// error crosses back as a value (QtConcurrent only carries QException).
struct Signed {
    QByteArray assertion;
    std::optional<ServiceAccountError> error;
};

QFuture<Signed> signOffThread(std::function<Key()> makeKey, const QUrl &endpoint) {
    const QString audience = endpoint.toString(QUrl::FullyEncoded);
    return QtConcurrent::run([makeKey = std::move(makeKey), audience]() -> Signed {
        try {
            return {signedAssertion(makeKey(), audience, QDateTime::currentDateTimeUtc()), {}};
        } catch (const ServiceAccountError &e) {
            return {{}, e};
        }
    });
}

} // namespace

QString scope() {
    return QStringLiteral("https://www.googleapis.com/auth/androidpublisher");
}

Key parseKey(const QByteArray &json, const QString &fileName) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw notAKey(
            Kind::notJson, fileName,
            QCoreApplication::translate("ServiceAccount", "ce n'est pas un objet JSON valide"));
    const QJsonObject object = document.object();

    for (const char *client : {"installed", "web"}) {
        if (object.contains(QLatin1String(client)))
            throw notAKey(Kind::oauthClient, fileName,
                          QCoreApplication::translate("ServiceAccount",
                                                      "c'est le fichier d'un client OAuth (%1)")
                              .arg(quoted(QLatin1String(client))));
    }
    const QString type = text(object, "type");
    if (type != QLatin1String("service_account")) {
        const QString found =
            type.isEmpty() ? QCoreApplication::translate("ServiceAccount", "aucun champ « type »")
                           : QStringLiteral("type %1").arg(quoted(type));
        throw notAKey(
            Kind::notServiceAccount, fileName,
            QCoreApplication::translate("ServiceAccount", "%1 au lieu de « service_account »")
                .arg(found));
    }

    Key key;
    key.clientEmail = text(object, "client_email");
    key.privateKeyId = text(object, "private_key_id");
    key.tokenUri = text(object, "token_uri");
    key.privateKeyPem = text(object, "private_key").toUtf8();
    for (const auto &[name, value] : {std::pair{"client_email", key.clientEmail.toUtf8()},
                                      std::pair{"private_key", key.privateKeyPem}}) {
        if (value.isEmpty())
            throw ServiceAccountError(
                Kind::incomplete,
                QCoreApplication::translate(
                    "ServiceAccount", "La clé de compte de service %1 est incomplète (champ « %2 » "
                                      "manquant). %3")
                    .arg(quoted(fileName), QLatin1String(name), howToGetKey()));
    }
    if (!rsaPrivateKey(key.privateKeyPem))
        throw badPrivateKey(fileName);
    return key;
}

Key readKeyFile(const QString &path) {
    const QString fileName = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ServiceAccountError(
            Kind::unreadableFile,
            QCoreApplication::translate(
                "ServiceAccount",
                "Impossible de lire la clé de compte de service %1 (%2). Vérifie le "
                "chemin du fichier et ses droits de lecture.")
                .arg(quoted(path), file.errorString()));
    // Read one byte past the bound: the size of a pipe or a device file is not known ahead.
    const QByteArray json = file.read(maxKeyFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw ServiceAccountError(
            Kind::unreadableFile,
            QCoreApplication::translate(
                "ServiceAccount",
                "Impossible de lire la clé de compte de service %1 (%2). Vérifie le "
                "chemin du fichier et ses droits de lecture.")
                .arg(quoted(path), file.errorString()));
    if (json.size() > maxKeyFileSize)
        throw notAKey(Kind::unreadableFile, fileName,
                      QCoreApplication::translate("ServiceAccount", "le fichier dépasse %1 Kio")
                          .arg(maxKeyFileSize / 1024));
    return parseKey(json, fileName);
}

QByteArray signedAssertion(const Key &key, const QString &audience, const QDateTime &issuedAt) {
    const Pkey privateKey = rsaPrivateKey(key.privateKeyPem);
    if (!privateKey)
        throw badPrivateKey(key.clientEmail);

    QJsonObject header{{QStringLiteral("alg"), QStringLiteral("RS256")},
                       {QStringLiteral("typ"), QStringLiteral("JWT")}};
    if (!key.privateKeyId.isEmpty())
        header.insert(QStringLiteral("kid"), key.privateKeyId);
    const qint64 iat = issuedAt.toSecsSinceEpoch();
    const QJsonObject claims{
        {QStringLiteral("iss"), key.clientEmail}, {QStringLiteral("scope"), scope()},
        {QStringLiteral("aud"), audience},        {QStringLiteral("iat"), iat},
        {QStringLiteral("exp"), iat + 3600},
    };
    const QByteArray signingInput =
        base64Url(compactJson(header)) + '.' + base64Url(compactJson(claims));

    // EVP_DigestSign with SHA-256 over an RSA key pads with PKCS #1 v1.5: RS256 (RFC 7518).
    const std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> context(EVP_MD_CTX_new());
    size_t length = 0;
    QByteArray signature;
    bool signedOk =
        context &&
        EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, privateKey.get()) == 1 &&
        EVP_DigestSign(context.get(), nullptr, &length,
                       reinterpret_cast<const unsigned char *>(signingInput.constData()),
                       size_t(signingInput.size())) == 1;
    if (signedOk) {
        signature.resize(qsizetype(length));
        signedOk = EVP_DigestSign(context.get(),
                                  reinterpret_cast<unsigned char *>(signature.data()), &length,
                                  reinterpret_cast<const unsigned char *>(signingInput.constData()),
                                  size_t(signingInput.size())) == 1;
        signature.resize(qsizetype(length));
    }
    ERR_clear_error();
    if (!signedOk)
        throw ServiceAccountError(
            Kind::signingFailed,
            QCoreApplication::translate(
                "ServiceAccount", "La signature avec la clé du compte de service %1 a échoué. %2")
                .arg(quoted(key.clientEmail), howToGetKey()));
    return signingInput + '.' + base64Url(signature);
}

// The closures are made by plain functions, never inside the coroutines: GCC 12 frees a
// coroutine's parameter twice when a closure in its body captures it.
static QFuture<Signed> signFile(const QString &keyFilePath, const QUrl &endpoint) {
    return signOffThread([keyFilePath] { return readKeyFile(keyFilePath); }, endpoint);
}
static QFuture<Signed> signKey(const Key &key, const QUrl &endpoint) {
    return signOffThread([key] { return key; }, endpoint);
}

QCoro::Task<QString> accessToken(QString keyFilePath) {
    const QUrl endpoint = tokenEndpoint();
    const Signed result = co_await signFile(keyFilePath, endpoint);
    if (result.error)
        throw *result.error;
    co_return co_await exchange(endpoint, result.assertion);
}

QCoro::Task<QString> accessToken(Key key) {
    const QUrl endpoint = tokenEndpoint();
    const Signed result = co_await signKey(key, endpoint);
    if (result.error)
        throw *result.error;
    co_return co_await exchange(endpoint, result.assertion);
}

} // namespace ServiceAccount
